#include "model/log_xml.h"

#include "model/context.h"
#include "model/data.h"
#include "model/exposure.h"
#include "model/safe_file.h"
#include "model/values.h"
#include "model/xml_text.h"
#include "platform/numbers.h"
#include "platform/open_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <system_error>

namespace logxml {

namespace {
constexpr std::string_view kPrivateRef = "&#xE0"; // then two hex digits and ";"
constexpr char kHexDigits[] = "0123456789ABCDEF";

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The byte of a "&#xE0NN;" reference at the start of text, or -1.
int privateRefByte(std::string_view text) {
    if (text.size() < kPrivateRef.size() + 3 || !text.starts_with(kPrivateRef) ||
        text[kPrivateRef.size() + 2] != ';')
        return -1;
    const int hi = hexValue(text[kPrivateRef.size()]);
    const int lo = hexValue(text[kPrivateRef.size() + 1]);
    if (hi < 0 || lo < 0 || !UnwritableByte(static_cast<unsigned char>(hi * 16 + lo))) return -1;
    return hi * 16 + lo;
}
} // namespace

bool UnwritableByte(unsigned char c) {
    if (c < 0x20) return c != '\t' && c != '\n' && c != '\r';
    return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

std::string EscapeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            if (const auto u = static_cast<unsigned char>(c); UnwritableByte(u)) {
                out += kPrivateRef;
                out += kHexDigits[u >> 4];
                out += kHexDigits[u & 15];
                out += ';';
            } else {
                out += c;
            }
        }
    }
    return out;
}

std::string UnescapeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            std::string_view rest = text.substr(i);
            if (rest.starts_with("&amp;")) {
                out += '&';
                i += 4;
                continue;
            }
            if (rest.starts_with("&lt;")) {
                out += '<';
                i += 3;
                continue;
            }
            if (rest.starts_with("&gt;")) {
                out += '>';
                i += 3;
                continue;
            }
            if (const int byte = privateRefByte(rest); byte >= 0) {
                out += static_cast<char>(byte);
                i += kPrivateRef.size() + 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

namespace {
bool holdsLogTags(std::string_view record) {
    static constexpr std::string_view kTags[] = {"<TavoExposure",   "</TavoExposure", "<Comment",
                                                 "</Comment",       "<FileInfo",      "<Options",
                                                 "<FDDCompensation"};
    for (size_t p = record.find('<'); p != std::string_view::npos; p = record.find('<', p + 1)) {
        const std::string_view rest = record.substr(p);
        for (std::string_view tag : kTags)
            if (rest.starts_with(tag)) return true;
    }
    return false;
}
} // namespace

bool NeedsEscape(std::string_view record) {
    for (char c : record)
        if (UnwritableByte(static_cast<unsigned char>(c))) return true;
    return holdsLogTags(record);
}

namespace {
// Where the content of an element starts: after its start tag. Attribute values of a damaged
// start tag may hold "<", so the element's own parts are searched from here.
size_t afterStartTag(std::string_view element) {
    const size_t q = element.find('>');
    return q == std::string_view::npos ? element.size() : q + 1;
}
} // namespace

std::string CommentOf(std::string_view element) {
    return UnescapeText(GetXMLElementText(element.substr(afterStartTag(element)), "Comment"));
}

std::string WithComment(std::string_view element, std::string_view comment) {
    const std::string escaped = EscapeText(comment);
    std::string out(element);
    const size_t from = afterStartTag(element);
    size_t p = out.find("<Comment>", from);
    if (p == std::string::npos) p = out.find("<Comment ", from);
    if (p != std::string::npos) {
        size_t q = out.find('>', p);
        size_t e = q == std::string::npos ? q : out.find("</Comment>", q);
        if (e != std::string::npos) {
            out.replace(q + 1, e - q - 1, escaped);
            return out;
        }
    }
    if (element.find('>') == std::string_view::npos) return out;
    out.insert(from, "\r\n<Comment>" + escaped + "</Comment>");
    return out;
}

namespace {
// Where the value of the readings attribute stands in an element's start tag: its start and
// its end (the closing quote); npos when there is none.
std::pair<size_t, size_t> readingsValue(std::string_view element) {
    const size_t tagEnd = afterStartTag(element);
    const size_t p = element.substr(0, tagEnd).find(ReadingsMark);
    if (p == std::string_view::npos) return {p, p};
    const size_t from = p + ReadingsMark.size();
    const size_t q = element.find('"', from);
    if (q == std::string_view::npos || q >= tagEnd) return {std::string_view::npos, std::string_view::npos};
    return {from, q};
}
} // namespace

std::string ReadingsOf(std::string_view element) {
    const auto [from, to] = readingsValue(element);
    return from == std::string_view::npos ? std::string() : std::string(element.substr(from, to - from));
}

std::string WithReadings(std::string_view element, std::string_view readings) {
    std::string out(element);
    // Only the value changes: taking the attribute out could join the text around it into
    // another attribute name of a damaged start tag.
    if (const auto [from, to] = readingsValue(element); from != std::string_view::npos) {
        out.replace(from, to - from, readings);
        return out;
    }
    constexpr std::string_view kTag = "<TavoExposure";
    if (readings.empty() || !element.starts_with(kTag)) return out;
    // Right after the name: two quotes more leave the attributes after it paired as they were.
    out.insert(kTag.size(), std::string(ReadingsMark) + std::string(readings) + "\"");
    return out;
}

std::vector<int32_t> ReadingList(std::string_view readings) {
    std::vector<int32_t> out;
    size_t p = 0;
    while (p < readings.size()) {
        const size_t blank = std::min(readings.find(' ', p), readings.size());
        const std::string_view word = readings.substr(p, blank - p);
        int64_t n = 0;
        if (word.empty() || word.size() > 6) return {};
        for (char c : word) {
            if (c < '0' || c > '9') return {};
            n = n * 10 + (c - '0');
        }
        if (n < 1 || (!out.empty() && n <= out.back())) return {};
        out.push_back(static_cast<int32_t>(n));
        p = blank + 1;
    }
    return out;
}

} // namespace logxml

namespace {
constexpr std::string_view kCRLF = "\r\n";
constexpr std::string_view kStart = "<TavoExposure ";
constexpr std::string_view kEnd = "</TavoExposure>";
constexpr size_t npos = std::string::npos;

std::string stampText(const ExpStamp& s, std::string_view pattern) {
    if (const auto* d = std::get_if<vb::Date>(&s)) return vb::FormatDate(*d, pattern);
    if (const auto* t = std::get_if<std::string>(&s)) return *t;
    return "";
}

// A whole TavoExposure element kept from a log file, without what followed it there. The stamps
// tell it from a received record that happens to start so: a file's are its texts.
bool isWrappedElement(const clsExposure& e, const std::string& kept) {
    return kept.starts_with(kStart) && std::holds_alternative<std::string>(e.ExpDate);
}

bool isEscapedElement(std::string_view element) {
    return GetXMLStartTag(element, "TavoExposure").find(logxml::EscapedMark) != npos;
}

// Finds a needle at positions that never go back: a walk over the whole text costs one pass per
// needle, whatever the text holds (no rescan of the rest of the file for every element).
class ForwardFind {
  public:
    ForwardFind(std::string_view text, std::string_view needle) : text_(text), needle_(needle) {}
    size_t at(size_t from) {
        if (searched_ == npos || from < searched_ || (hit_ != npos && hit_ < from)) {
            searched_ = from;
            hit_ = text_.find(needle_, from);
        }
        return hit_;
    }

  private:
    std::string_view text_;
    std::string_view needle_;
    size_t searched_ = npos;
    size_t hit_ = npos;
};

// Where the end tag of the element starting at start is searched from: after the element's
// comment, which earlier versions wrote unescaped, so tag text in it belongs to the comment.
// A comment that never ends (another program's damaged element) is no comment: the end found
// after it belongs to the comment of a later element, which starts before it.
// find('>', from), find('/', from) and find('c', from) give the next ">", "</Comment>" and
// "<Comment>".
template <typename Find> size_t afterComment(std::string_view text, size_t start, Find&& find) {
    size_t p = find('>', start);
    if (p == npos) return start + 1;
    ++p;
    while (p < text.size() && (text[p] == '\r' || text[p] == '\n' || text[p] == ' ' || text[p] == '\t'))
        ++p;
    static constexpr std::string_view kComment = "<Comment>";
    if (text.compare(p, kComment.size(), kComment) != 0) return p;
    const size_t e = find('/', p + kComment.size());
    if (e == npos || find('c', p + kComment.size()) < e) return p;
    return e + std::string_view("</Comment>").size();
}

// afterComment within one element.
size_t afterCommentIn(std::string_view element) {
    return afterComment(element, 0, [element](char what, size_t from) {
        return what == '>'   ? element.find('>', from)
               : what == '/' ? element.find("</Comment>", from)
                             : element.find("<Comment>", from);
    });
}

// The part of an element between its comment and its end tag, where its record stands.
std::pair<size_t, size_t> recordPart(std::string_view element) {
    const size_t from = afterCommentIn(element);
    const size_t to = element.rfind(kEnd);
    if (to == npos || to < from) return {from, from};
    return {from, to};
}

} // namespace

// Only the record is decoded: the element's start tag and comment, and what follows its end tag,
// are no part of it (a tag left open at the record's end would otherwise end there).
std::string logxml::RecordIn(std::string_view element) {
    const auto [from, to] = recordPart(element);
    std::string_view part = element.substr(from, to - from);
    if (part.starts_with(kCRLF)) part.remove_prefix(kCRLF.size());
    if (part.ends_with(kCRLF)) part.remove_suffix(kCRLF.size());
    return isEscapedElement(element) ? UnescapeText(part) : std::string(part);
}

// A light record is written once, through the first of its exposures; when that one has been
// removed, the first remaining one of the group writes it, so no reading is ever lost.
bool clsData::writtenInLog(int32_t index) const {
    return index == 1 || !sameLightRecord(index - 1, index);
}

// The readings of the light record that exposure first (the first of its group) writes, when the
// log holds only some of them; "" otherwise.
std::string clsData::readingsWritten(int32_t first) const {
    const clsExposure& e = *data[static_cast<size_t>(first - 1)];
    if (e.ValueIndexSelect < 1) return "";
    const int32_t last = lightGroup(first).second;
    // Readings rise within a group, so as many as the record holds are all of them.
    if (last - first + 1 >= e.Values().Count()) return "";
    std::string out;
    for (int32_t i = first; i <= last; ++i)
        out += (i > first ? " " : "") + vb::IntText(data[static_cast<size_t>(i - 1)]->ValueIndexSelect);
    return out;
}

void clsData::writeXml(SafeFileWriter& out) const {
    out.write(std::string(logxml::Declaration) + "\r\n\r\n");
    out.write(std::string(logxml::GeneratorComment) + "\r\n\r\n");
    out.write("<TavoExposureLog>\r\n");

    const vb::Date now = vb::Now();
    std::string head = "<FileInfo TavoFileVersion=\"";
    head += ctx_.gAMX4P ? "1.2" : "1.1";
    head += "\" MirelonVersion=\"" + vb::IntText(ctx_.AppMajor) + "." + vb::IntText(ctx_.AppMinor) + "." +
            vb::IntText(ctx_.AppRevision);
    head += "\" Date=\"" + vb::FormatDate(now, "yyyy-mm-dd") + "\" Time=\"" + vb::FormatDate(now, "hh:mm");
    head += "\" ExposureCount=\"" + vb::IntText(ExpCount()) + "\"/>\r\n";
    if (ctx_.gAMX4P) head += "<Options GeneratorType=\"AMX4P\"/>\r\n";
    if (ctx_.gFDDCompensation)
        head += "<FDDCompensation MeasuredDistance=\"" + vb::IntText(ctx_.gFDDMeasuredDistance) +
                "\" CalculatedDistance=\"" + vb::IntText(ctx_.gFDDCalculatedDistance) + "\"/>\r\n";
    out.write(head);

    for (int32_t i = 1; i <= ExpCount(); ++i) {
        if (!writtenInLog(i)) continue;
        const clsExposure& e = *data[static_cast<size_t>(i - 1)];
        const std::string kept = e.ExposureData();
        const std::string readings = readingsWritten(i);
        if (isWrappedElement(e, kept)) {
            // Read from a log: written as it was read, unless the user changed its comment or
            // removed readings of its light record.
            std::string element = kept;
            if (logxml::CommentOf(element) != e.ExpComment)
                element = logxml::WithComment(element, e.ExpComment);
            if (logxml::ReadingsOf(element) != readings) element = logxml::WithReadings(element, readings);
            out.write(element);
            out.write(kCRLF);
        } else {
            // Received: wrapped with its stamps and comment. A record holding the log's own tag
            // text is escaped, or it would end its element or lend its comment when read back,
            // and so is one holding bytes that XML does not allow (a binary waveform).
            const bool escape = logxml::NeedsEscape(kept);
            const std::string readingsMark =
                readings.empty() ? std::string() : std::string(logxml::ReadingsMark) + readings + "\"";
            out.write("<TavoExposure" + readingsMark + " Date=\"" + stampText(e.ExpDate, "yyyy-mm-dd") +
                      "\" Time=\"" + stampText(e.ExpTime, "hh:mm:ss") + "\"" +
                      (escape ? std::string(logxml::EscapedMark) : std::string()) + ">\r\n<Comment>" +
                      logxml::EscapeText(e.ExpComment) + "</Comment>\r\n");
            out.write(escape ? logxml::EscapeText(kept) : kept);
            out.write("\r\n</TavoExposure>\r\n");
        }
    }
    out.write("</TavoExposureLog>\r\n\r\n");
}

bool clsData::SaveDataToFile() {
    if (fileName_.empty()) {
        message("Error no file selected", platform::MsgIcon::Stop);
        return false;
    }
    if (fileName_.find(".xml") != std::string::npos) return SaveDataToFileXML();
    if (fileName_.find(".csv") != std::string::npos) return SaveDataToFileCSV();
    message("Error unknown file format", platform::MsgIcon::Stop);
    return false;
}

bool clsData::SaveDataToFileXML() {
    try {
        SafeFileWriter out(fileName_);
        writeXml(out);
        out.commit([this](const FileIdentity& written) {
            if (BeforeReplace) BeforeReplace(fileName_, written);
        });
        fileIdentity_ = out.written();
    } catch (const std::exception& ex) {
        saveFailed(ex);
        return false;
    }
    changed_ = false;
    return true;
}

void clsData::saveFailed(const std::exception& ex) const {
    saveFailed(fileName_, ex);
}

void clsData::saveFailed(const std::string& path, const std::exception& ex) const {
    std::error_code ec;
    const bool existed = std::filesystem::exists(path, ec);
    message("Error saving file " + path + "\r\n" + ex.what() +
                (existed ? "\r\n\r\nThe previous file was left unchanged." : ""),
            platform::MsgIcon::Stop);
}

namespace {
// Positions are 32-bit, as the file format has always had them: a log file holds no more bytes.
constexpr size_t kMaxLogBytes = static_cast<size_t>(INT32_MAX) - 65;

enum class Read { Whole, Failed, TooLarge };

// The file's bytes, when it holds no more than a log may (its size is looked at before a byte is
// read); why tells a file that is refused.
Read readLogBytes(const std::string& path, std::string& out, std::string& why) {
    try {
        std::optional<std::string> bytes = platform::readChosenFile(path, kMaxLogBytes);
        if (!bytes) return errno == EFBIG ? Read::TooLarge : Read::Failed;
        out = std::move(*bytes);
        return Read::Whole;
    } catch (const platform::RefusedFile& e) {
        why = e.what();
        return Read::Failed;
    }
}

// The part of a log before its first exposure element (one the reader sees or not).
size_t headLength(std::string_view text) {
    for (size_t p = text.find("<TavoExposure"); p != npos; p = text.find("<TavoExposure", p + 1))
        if (text.compare(p, 16, "<TavoExposureLog") != 0) return p;
    return text.size();
}

// A version part as a whole number; false when it is no number or too large.
bool versionPart(const std::string& text, int32_t& out) {
    if (!vb::IsNumeric(text)) return false;
    try {
        out = vb::CLng(text);
    } catch (const vb::Error&) {
        return false;
    }
    return true;
}
} // namespace

int32_t clsData::LoadDataFromFile() {
    loadedWhole_ = false;
    if (fileName_.empty()) {
        message("Error no file selected", platform::MsgIcon::Exclamation);
        return -1;
    }
    changed_ = false;
    if (isSaveTemporary(fileName_)) {
        message("Error open file, " + fileName_ +
                    " is the temporary file of a save that did not finish, not a Mirelon log",
                platform::MsgIcon::Exclamation);
        return -1;
    }
    std::string text;
    // Taken before reading: a change while the file is read shows at the next save.
    const std::optional<FileIdentity> seen = fileIdentityOf(fileName_);
    std::string why;
    const Read read = readLogBytes(fileName_, text, why);
    if (read == Read::TooLarge) {
        message("Error open file, the file " + fileName_ + " is too large", platform::MsgIcon::Exclamation);
        return -1;
    }
    if (read == Read::Failed || text.empty()) {
        message("Error open file, the file " + fileName_ + " could not be read" +
                    (why.empty() ? "" : "\r\n" + why),
                platform::MsgIcon::Exclamation);
        return -1;
    }
    fileIdentity_ = seen;
    if (text.find(logxml::GeneratorComment) == std::string::npos) {
        message("Error open file, not a valid Mirelon file", platform::MsgIcon::Exclamation);
        return -1;
    }
    int32_t major = 1;
    int32_t minor = 0;
    // The file information and options stand before the exposures; a record holding such tag
    // text (written raw by earlier versions) must not switch an option on.
    const std::string head = text.substr(0, headLength(text));
    const std::string version = GetXMLAttribute(head, "FileInfo", "TavoFileVersion");
    const size_t dot = version.find('.');
    if (dot != std::string::npos && version.find('.', dot + 1) == std::string::npos) {
        if (!versionPart(version.substr(0, dot), major) || !versionPart(version.substr(dot + 1), minor)) {
            // A damaged version is refused like a file of another program.
            message("Error open file, not a valid Mirelon file", platform::MsgIcon::Exclamation);
            return -1;
        }
    }
    if (major != 1) {
        message("Error open file, file created with newer version of Mirelon (file format " +
                    vb::IntText(major) + "." + vb::IntText(minor) +
                    ")\r\n\r\nplease contact Ostrana Ruridozazoz to get upgraded.",
                platform::MsgIcon::Exclamation);
        return -1;
    }
    if (minor > 2)
        message("Warning open file, file created with newer version of Mirelon (file format 1." +
                    vb::IntText(minor) +
                    ")\r\nall information might not be displayed correctly.\r\n\r\nPlease contact Ostrana "
                    "Ruridozazoz to get upgraded.",
                platform::MsgIcon::Information);

    ctx_.gAMX4P = GetXMLAttribute(head, "Options", "GeneratorType") == "AMX4P";
    readDistanceCompensation(head);

    // A count that is no whole number was not written by this program: nothing to compare with.
    const std::string count = GetXMLAttribute(head, "FileInfo", "ExposureCount");
    int32_t expected = -1;
    expectedCount_ = vb::IsNumeric(count) && versionPart(count, expected) ? expected : -1;

    FileText = std::move(text);
    countElements();
    ElementStart = spans_.empty() ? (damagedAt_ == npos ? 0 : static_cast<int32_t>(damagedAt_ + 1))
                                  : static_cast<int32_t>(spans_[0].first + 1);
    ElementEnd = 0;
    if (ElementsLeft == 0) {
        loadedWhole_ = readAll();
        std::string().swap(FileText);
    }
    return ElementsLeft;
}

// One pass over the file: the elements up to the first damaged one, the start tags after it, and
// whether start tags that the reader does not see (other white space than a blank after the
// name) stand outside the elements. Tag text in an older log's raw comment belongs to the comment.
void clsData::countElements() {
    const std::string_view text = FileText;
    ForwardFind start(text, kStart), end(text, kEnd), gt(text, ">"), commentEnd(text, "</Comment>"),
        commentStart(text, "<Comment>"), anyStart(text, "<TavoExposure");
    auto find = [&](char what, size_t from) {
        return what == '>' ? gt.at(from) : what == '/' ? commentEnd.at(from) : commentStart.at(from);
    };
    constexpr size_t kStep = 1 << 20;
    const bool report = CountProgress && text.size() > kStep;
    size_t reported = 0;
    auto progress = [&](size_t at) {
        if (report && at >= reported + kStep) {
            reported = at;
            CountProgress(static_cast<int64_t>(at), static_cast<int64_t>(text.size()));
        }
    };
    // Start tags followed by other white space, in the text between gapFrom and gapTo.
    auto hiddenIn = [&](size_t gapFrom, size_t gapTo) {
        for (size_t h = anyStart.at(gapFrom); h != npos && h < gapTo; h = anyStart.at(h + 1)) {
            const size_t after = h + 13;
            if (after < text.size() && std::string_view("\t\r\n\v\f").find(text[after]) != npos) return true;
        }
        return false;
    };

    spans_.clear();
    nextSpan_ = 0;
    damagedAt_ = npos;
    hidden_ = false;
    int64_t n = 0;
    size_t gap = 0;
    size_t p = start.at(0);
    while (p != npos && damagedAt_ == npos) {
        hidden_ = hidden_ || hiddenIn(gap, p);
        const size_t from = afterComment(text, p, find);
        const size_t e = end.at(from);
        const size_t next = start.at(from);
        ++n;
        if (e == npos || (next != npos && next < e)) {
            damagedAt_ = p;
            p = start.at(p + 1);
        } else {
            spans_.emplace_back(p, e + kEnd.size());
            gap = e + kEnd.size();
            p = start.at(gap);
        }
        progress(p == npos ? text.size() : p);
    }
    if (damagedAt_ == npos) hidden_ = hidden_ || hiddenIn(gap, text.size());
    // After a damaged element only the start tags are counted: reading stops there.
    for (; p != npos; p = start.at(p + 1)) {
        ++n;
        progress(p);
    }
    if (report && reported != text.size())
        CountProgress(static_cast<int64_t>(text.size()), static_cast<int64_t>(text.size()));
    ElementsLeft = static_cast<int32_t>(std::min<int64_t>(n, INT32_MAX));
}

// Whether the file was read to its end without damage, gave every exposure it says it holds
// and hid no element.
bool clsData::readAll() const {
    return damagedAt_ == npos && !hidden_ && (expectedCount_ < 0 || ExpCount() >= expectedCount_);
}

void clsData::readDistanceCompensation(const std::string& text) {
    ctx_.gFDDCompensation = false;
    if (GetXMLStartTag(text, "FDDCompensation").empty()) return;
    const std::string measured = GetXMLAttribute(text, "FDDCompensation", "MeasuredDistance");
    const std::string calculated = GetXMLAttribute(text, "FDDCompensation", "CalculatedDistance");
    int32_t m = 0;
    int32_t c = 0;
    // A factor of (measured / calculated)^2 needs two distances above 0.
    if (vb::IsNumeric(measured) && versionPart(measured, m) && vb::IsNumeric(calculated) &&
        versionPart(calculated, c) && m > 0 && c > 0) {
        ctx_.gFDDMeasuredDistance = m;
        ctx_.gFDDCalculatedDistance = c;
        ctx_.gFDDCompensation = true;
        return;
    }
    message("The distance compensation stored in the file " + fileName_ +
                " was left off: its distances are not valid (measured \"" + measured + "\", calculated \"" +
                calculated + "\").\r\n\r\nSet the distances under Measure > FDD Compensation.",
            platform::MsgIcon::Exclamation);
}

int32_t clsData::LoadExpFromFile(bool CheckCRC) {
    auto stop = [this] {
        ElementStart = 0;
        ElementEnd = 0;
        ElementsLeft = 0;
        // Reading is over: the file's text is no longer needed (a long log is large).
        std::string().swap(FileText);
        std::vector<std::pair<size_t, size_t>>().swap(spans_);
    };
    if (ElementStart == 0) {
        stop();
        return -1;
    }
    if (nextSpan_ >= spans_.size()) {
        stop();
        message("Error open file, the file " + fileName_ +
                    " is damaged.\r\nThe exposures before the damaged part have been read.",
                platform::MsgIcon::Exclamation);
        return -1;
    }
    const auto [start, end] = spans_[nextSpan_++];
    // Reading goes on after the element and the one character after it (the CR of a file this
    // program wrote).
    ElementEnd = static_cast<int32_t>(std::min(end + 1, FileText.size()));
    const std::string_view element(FileText.data() + start, end - start);

    const std::string date = GetXMLAttribute(element, "TavoExposure", "Date");
    const std::string time = GetXMLAttribute(element, "TavoExposure", "Time");
    const std::string comment = logxml::CommentOf(element);
    const std::string record = logxml::RecordIn(element);
    std::vector<ExpRef> read;
    int32_t vi = 0;
    for (;;) {
        auto e = std::make_shared<clsExposure>();
        const bool decoded = decodeInto(*e, record, true, CheckCRC, vi);
        // The log keeps the element exactly as it stood, whatever its record decoded to (one
        // that failed its checksum included), so a save writes it again as it was read.
        e->ExposureData(std::string(element));
        vi = e->ValueIndexSelect + 1;
        e->ExpTime = time;
        e->ExpDate = date;
        e->ExpComment = comment;
        read.push_back(e);
        if (!decoded || e->ValueIndexSelect < 1 || e->ValueIndexSelect >= e->Values().Count()) break;
    }
    // Of a light record, the readings the log held when it was saved; all of them when the
    // element names none the record holds.
    const std::vector<int32_t> wanted = logxml::ReadingList(logxml::ReadingsOf(element));
    if (!wanted.empty() && read.front()->ValueIndexSelect >= 1) {
        std::vector<ExpRef> named;
        for (const ExpRef& e : read)
            if (std::binary_search(wanted.begin(), wanted.end(), e->ValueIndexSelect)) named.push_back(e);
        if (!named.empty()) read = std::move(named);
    }
    for (const ExpRef& e : read) {
        data.push_back(e);
        ++revision_;
    }

    ElementsLeft = ElementsLeft - 1;
    const int32_t result = ElementsLeft;
    if (nextSpan_ < spans_.size()) {
        ElementStart = static_cast<int32_t>(spans_[nextSpan_].first + 1);
    } else if (damagedAt_ != npos) {
        ElementStart = static_cast<int32_t>(damagedAt_ + 1);
    } else {
        loadedWhole_ = readAll();
        stop();
    }
    return result;
}
