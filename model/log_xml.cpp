#include "model/log_xml.h"

#include "model/context.h"
#include "model/data.h"
#include "model/exposure.h"
#include "model/safe_file.h"
#include "model/values.h"
#include "model/xml_text.h"
#include "platform/numbers.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace logxml {

std::string EscapeComment(std::string_view text) {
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
            out += c;
        }
    }
    return out;
}

std::string UnescapeComment(std::string_view text) {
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
        }
        out += text[i];
    }
    return out;
}

std::string WithComment(std::string_view element, std::string_view comment) {
    const std::string escaped = EscapeComment(comment);
    std::string out(element);
    size_t p = out.find("<Comment>");
    if (p == std::string::npos) p = out.find("<Comment ");
    if (p != std::string::npos) {
        size_t q = out.find('>', p);
        size_t e = q == std::string::npos ? q : out.find("</Comment>", q);
        if (e != std::string::npos) {
            out.replace(q + 1, e - q - 1, escaped);
            return out;
        }
    }
    size_t q = out.find('>');
    if (q == std::string::npos) return out;
    out.insert(q + 1, "\r\n<Comment>" + escaped + "</Comment>");
    return out;
}

} // namespace logxml

namespace {
constexpr std::string_view kCRLF = "\r\n";
constexpr std::string_view kStart = "<TavoExposure ";
constexpr std::string_view kEnd = "</TavoExposure>";

std::string stampText(const ExpStamp& s, std::string_view pattern) {
    if (const auto* d = std::get_if<vb::Date>(&s)) return vb::FormatDate(*d, pattern);
    if (const auto* t = std::get_if<std::string>(&s)) return *t;
    return "";
}

// A whole TavoExposure element kept from a log file, without what followed it there.
bool isWrappedElement(const std::string& kept) {
    return kept.starts_with(kStart);
}

std::string trimLineEnds(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n'))
        s.pop_back();
    return s;
}

// Where the end tag of the element starting at start is searched from: after the element's
// comment, which earlier versions wrote unescaped, so tag text in it belongs to the comment.
size_t afterComment(const std::string& text, size_t start) {
    size_t p = text.find('>', start);
    if (p == std::string::npos) return start + 1;
    ++p;
    while (p < text.size() && (text[p] == '\r' || text[p] == '\n' || text[p] == ' ' || text[p] == '\t'))
        ++p;
    static constexpr std::string_view kComment = "<Comment>";
    static constexpr std::string_view kCommentEnd = "</Comment>";
    if (text.compare(p, kComment.size(), kComment) != 0) return p;
    const size_t e = text.find(kCommentEnd, p + kComment.size());
    return e == std::string::npos ? p : e + kCommentEnd.size();
}

// The end of the element starting at start (one past its end tag), or npos when the element is
// cut off: no end tag, or another element starts before it.
size_t elementEnd(const std::string& text, size_t start) {
    const size_t from = afterComment(text, start);
    const size_t end = text.find(kEnd, from);
    const size_t next = text.find(kStart, from);
    if (end == std::string::npos || (next != std::string::npos && next < end)) return std::string::npos;
    return end + kEnd.size();
}

} // namespace

// A light record is written once, through the first of its exposures; when that one has been
// removed, the first remaining one of the group writes it, so no reading is ever lost.
bool clsData::writtenInLog(int32_t index) const {
    return index == 1 || !sameLightRecord(index - 1, index);
}

void clsData::writeXml(SafeFileWriter& out) const {
    out.write("<?xml version='1.0'?>\r\n\r\n");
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
        if (isWrappedElement(kept)) {
            // Read from a log: written as it was read, unless the user changed its comment.
            std::string element = trimLineEnds(kept);
            const std::string before = logxml::UnescapeComment(GetXMLElementText(element, "Comment"));
            if (before != e.ExpComment) element = logxml::WithComment(element, e.ExpComment);
            out.write(element);
            out.write(kCRLF);
        } else {
            // Received, or read from a log but kept without its wrapper (a record that failed its
            // checksum): wrapped with its stamps and comment.
            out.write("<TavoExposure Date=\"" + stampText(e.ExpDate, "yyyy-mm-dd") + "\" Time=\"" +
                      stampText(e.ExpTime, "hh:mm:ss") + "\">\r\n<Comment>" +
                      logxml::EscapeComment(e.ExpComment) + "</Comment>\r\n");
            out.write(kept);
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
        out.commit();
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
bool readWholeFile(const std::string& path, std::string& out) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) return false;
    in.seekg(0, std::ios::beg);
    out.resize(static_cast<size_t>(size));
    if (size > 0 && !in.read(out.data(), size)) return false;
    return true;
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
    std::string text;
    // Taken before reading: a change while the file is read shows at the next save.
    const std::optional<FileIdentity> seen = fileIdentityOf(fileName_);
    if (!readWholeFile(fileName_, text) || text.empty()) {
        message("Error open file, the file " + fileName_ + " could not be read",
                platform::MsgIcon::Exclamation);
        return -1;
    }
    fileIdentity_ = seen;
    // Positions are 32-bit, as the file format has always had them.
    if (text.size() >= static_cast<size_t>(INT32_MAX) - 64) {
        message("Error open file, the file " + fileName_ + " is too large", platform::MsgIcon::Exclamation);
        return -1;
    }
    if (text.find(logxml::GeneratorComment) == std::string::npos) {
        message("Error open file, not a valid Mirelon file", platform::MsgIcon::Exclamation);
        return -1;
    }
    int32_t major = 1;
    int32_t minor = 0;
    const std::string version = GetXMLAttribute(text, "FileInfo", "TavoFileVersion");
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

    ctx_.gAMX4P = GetXMLAttribute(text, "Options", "GeneratorType") == "AMX4P";
    readDistanceCompensation(text);

    FileText = std::move(text);
    // Counted by walking the elements as they are read, so tag text in a comment counts nothing.
    ElementsLeft = 0;
    size_t p = FileText.find(kStart);
    ElementStart = p == std::string::npos ? 0 : static_cast<int32_t>(p + 1);
    while (p != std::string::npos) {
        ++ElementsLeft;
        const size_t end = elementEnd(FileText, p);
        p = end == std::string::npos ? FileText.find(kStart, p + 1) : FileText.find(kStart, end);
    }
    ElementEnd = 0;
    loadedWhole_ = ElementsLeft == 0;
    if (loadedWhole_) std::string().swap(FileText);
    return ElementsLeft;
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
    };
    if (ElementStart == 0) {
        stop();
        return -1;
    }
    const size_t start = static_cast<size_t>(ElementStart - 1);
    const size_t end = elementEnd(FileText, start);
    if (end == std::string::npos) {
        stop();
        message("Error open file, the file " + fileName_ +
                    " is damaged.\r\nThe exposures before the damaged part have been read.",
                platform::MsgIcon::Exclamation);
        return -1;
    }
    // The element and the one character after it (the CR of a file this program wrote).
    ElementEnd = static_cast<int32_t>(std::min(end + 1, FileText.size()));
    const std::string element = FileText.substr(start, static_cast<size_t>(ElementEnd) - start);

    const std::string date = GetXMLAttribute(element, "TavoExposure", "Date");
    const std::string time = GetXMLAttribute(element, "TavoExposure", "Time");
    const std::string comment = logxml::UnescapeComment(GetXMLElementText(element, "Comment"));
    int32_t vi = 0;
    for (;;) {
        auto e = std::make_shared<clsExposure>();
        const bool decoded = decodeInto(*e, element, true, CheckCRC, vi);
        vi = e->ValueIndexSelect + 1;
        e->ExpTime = time;
        e->ExpDate = date;
        e->ExpComment = comment;
        data.push_back(e);
        ++revision_;
        if (DoEvents) DoEvents();
        if (!decoded || e->ValueIndexSelect < 1 || e->ValueIndexSelect >= e->Values().Count()) break;
    }

    const size_t next = FileText.find(kStart, end);
    ElementsLeft = ElementsLeft - 1;
    const int32_t result = ElementsLeft;
    if (next == std::string::npos) {
        loadedWhole_ = true;
        stop();
    } else {
        ElementStart = static_cast<int32_t>(next + 1);
    }
    return result;
}
