/*
 * Reads and edits INI files as a list of lines, each keeping its raw text next to what parse made
 * of it. Lookups go through find, which gives the index range of the first matching section, and
 * findKey, which searches only that range. An edit replaces, inserts or erases whole lines and
 * leaves every other raw line untouched, and text joins the raw lines back up. The file functions
 * read the whole file, edit a document and write it back through writeFileBytes.
 */
#include "platform/ini.h"

#include "platform/open_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Both sides are trimmed first, so " Name " matches "name"; only ASCII letters fold.
bool sameName(std::string_view a, std::string_view b) {
    a = trim(a);
    b = trim(b);
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

std::string stripQuotes(std::string_view v) {
    // A lone quote, or two different quotes such as "a', stays as it is.
    if (v.size() >= 2 && v.front() == v.back() && (v.front() == '"' || v.front() == '\'')) {
        v.remove_prefix(1);
        v.remove_suffix(1);
    }
    return std::string(v);
}

bool hasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

constexpr std::string_view kBom = "\xEF\xBB\xBF";

} // namespace

// The header name runs to the first ']', and anything after it is ignored, so "[a] x" names
// section a. A line with no '=' is a key whose whole trimmed text is its name, with hasEquals
// false. A line with no name before '=' counts as no key.
IniDocument::Line IniDocument::parse(std::string raw) {
    Line line;
    std::string_view t = trim(raw);
    if (!t.empty() && t.front() == '[') {
        size_t close = t.find(']');
        if (close != std::string_view::npos) {
            line.kind = Line::Section;
            line.name = trim(t.substr(1, close - 1));
        }
    } else if (!t.empty() && t.front() != ';') {
        line.kind = Line::Key;
        size_t eq = t.find('=');
        line.hasEquals = eq != std::string_view::npos;
        line.name = trim(t.substr(0, eq));
        if (line.hasEquals) line.value = trim(t.substr(eq + 1));
        if (line.name.empty()) line.kind = Line::Other; // "=x" names nothing
    }
    line.raw = std::move(raw);
    return line;
}

// One CR is dropped before each LF. A final LF adds no empty line, so "a\n" and "a" both give one
// line and empty bytes give none.
IniDocument::IniDocument(std::string_view bytes) {
    if (bytes.substr(0, kBom.size()) == kBom) {
        bom_ = kBom;
        bytes.remove_prefix(kBom.size());
    }
    size_t start = 0;
    while (start < bytes.size()) {
        size_t nl = bytes.find('\n', start);
        size_t end = nl == std::string_view::npos ? bytes.size() : nl;
        std::string_view raw = bytes.substr(start, end - start);
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        lines_.push_back(parse(std::string(raw)));
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
}

// Lines of kind Other, broken headers among them, stay inside the range; a later section of the
// same name is never reached.
std::optional<IniDocument::Range> IniDocument::find(std::string_view section) const {
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind != Line::Section || !sameName(lines_[i].name, section)) continue;
        size_t j = i + 1;
        while (j < lines_.size() && lines_[j].kind != Line::Section)
            ++j;
        return Range{i, i + 1, j};
    }
    return std::nullopt;
}

std::optional<size_t> IniDocument::findKey(const Range& r, std::string_view key) const {
    for (size_t i = r.first; i < r.last; ++i)
        if (lines_[i].kind == Line::Key && sameName(lines_[i].name, key)) return i;
    return std::nullopt;
}

std::optional<std::string> IniDocument::get(std::string_view section, std::string_view key) const {
    auto r = find(section);
    if (!r) return std::nullopt;
    auto k = findKey(*r, key);
    if (!k) return std::nullopt;
    return stripQuotes(lines_[*k].value);
}

std::vector<std::string> IniDocument::section(std::string_view section) const {
    std::vector<std::string> out;
    auto r = find(section);
    if (!r) return out;
    for (size_t i = r->first; i < r->last; ++i) {
        const Line& l = lines_[i];
        if (l.kind != Line::Key) continue;
        out.push_back(l.hasEquals ? l.name + "=" + l.value : l.name);
    }
    return out;
}

std::vector<std::string> IniDocument::sectionNames() const {
    std::vector<std::string> out;
    for (const Line& l : lines_)
        if (l.kind == Line::Section) out.push_back(l.name);
    return out;
}

// The checks keep the new line parsing back as the same key: a key starting '[' or ';' would read
// as a header or comment, and an '=' would split it. A value's outer blanks are trimmed again when
// it is read back.
bool IniDocument::set(std::string_view section, std::string_view key, std::string_view value) {
    section = trim(section);
    key = trim(key);
    if (section.empty() || key.empty() || hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value) ||
        section.find(']') != std::string_view::npos || key.find('=') != std::string_view::npos ||
        key.front() == '[' || key.front() == ';')
        return false;

    auto r = find(section);
    if (!r) {
        lines_.push_back(parse("[" + std::string(section) + "]"));
        lines_.push_back(parse(std::string(key) + "=" + std::string(value)));
        return true;
    }
    if (auto k = findKey(*r, key)) {
        // Keep the key's spelling in the file, as it was written first.
        lines_[*k] = parse(lines_[*k].name + "=" + std::string(value));
        return true;
    }
    // After the section's last non-blank line, so blank lines between sections stay between them.
    size_t at = r->first;
    // With [a], x=1, "", [b], the range is first 1, last 3, at ends at 2, and y goes between x=1
    // and the blank line; a comment line counts as non-blank. A section holding only blank lines
    // gets the key right after its header.
    for (size_t i = r->first; i < r->last; ++i)
        if (!trim(lines_[i].raw).empty()) at = i + 1;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at),
                  parse(std::string(key) + "=" + std::string(value)));
    return true;
}

bool IniDocument::removeKey(std::string_view section, std::string_view key) {
    auto r = find(section);
    if (!r) return false;
    auto k = findKey(*r, key);
    if (!k) return false;
    // Only the first line of that name goes, so a later duplicate in the section becomes the one
    // read.
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*k));
    return true;
}

bool IniDocument::removeSection(std::string_view section) {
    auto r = find(section);
    if (!r) return false;
    // Erases from the header to the next header, keeping any later section of the same name.
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(r->header),
                 lines_.begin() + static_cast<std::ptrdiff_t>(r->last));
    return true;
}

// Every line gets CR LF, so a file that ended without a line break gains one and LF-only lines
// become CR LF.
std::string IniDocument::text() const {
    std::string out = bom_;
    for (const Line& l : lines_) {
        out += l.raw;
        out += "\r\n";
    }
    return out;
}

std::string readFileBytes(const std::string& path) {
    // Regular files of the user's only (a folder, a pipe or a link of another user's named like
    // the file reads as empty), and no more than a settings file could sensibly hold.
    constexpr off_t kMaxBytes = 16 * 1024 * 1024;
    int fd;
    try {
        fd = openFile(path, O_RDONLY);
    } catch (const std::system_error&) {
        return "";
    }
    if (fd < 0) return "";
    std::string out;
    struct stat st {};
    // A file already larger than the limit reads as empty without being read; the loop also stops
    // once the text grows past the limit, and that result is cleared.
    if (::fstat(fd, &st) == 0 && st.st_size <= kMaxBytes) {
        char buf[8192];
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof buf)) > 0 && static_cast<off_t>(out.size()) <= kMaxBytes)
            out.append(buf, static_cast<size_t>(n));
        if (n < 0 || static_cast<off_t>(out.size()) > kMaxBytes) out.clear();
    }
    ::close(fd);
    return out;
}

bool writeFileBytes(const std::string& path, std::string_view bytes) {
    // A temporary file beside the file written, renamed over it: a crash never leaves half a file.
    // The file written is the target of the user's own link at the name, and what is there is the
    // user's own regular file (see open_file.h).
    std::string target;
    try {
        target = fileTarget(path);
    } catch (const std::system_error&) {
        return false;
    }
    // Made afresh: nothing already at the temporary name, a planted link least of all, is written
    // through; and the user's alone, as every file of the program's.
    std::string tmp;
    // The temporary name sits beside the target, so the rename stays within one file system.
    const int fd = makeFresh(target + ".tmp" + std::to_string(::getpid()) + "-XXXXXX", 0600, tmp);
    if (fd < 0) return false;
    bool written = writeAll(fd, bytes);
    // A failing close counts as a failed write, since close can report a write error.
    written = ::close(fd) == 0 && written;
    // On any failure the temporary file goes and the target keeps its old bytes.
    if (!written || ::rename(tmp.c_str(), target.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

std::string iniRead(const std::string& path, std::string_view section, std::string_view key,
                    std::string_view def) {
    auto v = IniDocument(readFileBytes(path)).get(section, key);
    return v ? *v : std::string(def);
}

std::vector<std::string> iniReadSection(const std::string& path, std::string_view section) {
    return IniDocument(readFileBytes(path)).section(section);
}

bool iniWrite(const std::string& path, std::string_view section, std::string_view key,
              std::string_view value) {
    IniDocument doc(readFileBytes(path));
    // A missing file reads as an empty document, so the first write makes a file holding just the
    // section and key; a refused name or value leaves the file unwritten.
    if (!doc.set(section, key, value)) return false;
    return writeFileBytes(path, doc.text());
}

bool iniDeleteKey(const std::string& path, std::string_view section, std::string_view key) {
    IniDocument doc(readFileBytes(path));
    if (!doc.removeKey(section, key)) return true; // nothing to delete is no failure
    return writeFileBytes(path, doc.text());
}

bool iniDeleteSection(const std::string& path, std::string_view section) {
    IniDocument doc(readFileBytes(path));
    if (!doc.removeSection(section)) return true;
    return writeFileBytes(path, doc.text());
}

} // namespace platform
