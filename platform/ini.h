// Private-profile INI files, read and written as bytes with the rules the program's settings files
// were always handled by: section and key names match case-insensitively (ASCII), blanks (space,
// tab) around names and values are trimmed, and a read value loses one pair of surrounding quotes
// when both ends carry the same quote (" or '). Lines before the first section, comment lines
// (";") and broken section headers ("[" without "]") belong to no key. The first section and the
// first key of a name win. Lines end with LF or CR LF when read and CR LF when written.
//
// A missing, unreadable or malformed file reads as empty; nothing here throws on file content.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One file's lines in memory; edits keep every other line as it stood.
class IniDocument {
  public:
    IniDocument() = default;
    explicit IniDocument(std::string_view bytes);

    // The value with one pair of matching quotes stripped; nullopt when the key is absent.
    std::optional<std::string> get(std::string_view section, std::string_view key) const;
    // "key=value" for every key of the section in file order (trimmed, quotes kept; a line
    // without "=" gives its trimmed text); empty when the section is absent.
    std::vector<std::string> section(std::string_view section) const;
    std::vector<std::string> sectionNames() const;

    // Replaces the key's line in place, or adds "key=value" after the section's last line, or adds
    // the section at the end of the file. Returns false, changing nothing, for names or values
    // that would break the file's structure (line breaks; "=" or a leading "[" or ";" in a key;
    // "]" in a section name; an empty key or section name).
    bool set(std::string_view section, std::string_view key, std::string_view value);
    // Removes the key's line; true when there was one.
    bool removeKey(std::string_view section, std::string_view key);
    // Removes the section's header and lines; true when there was one.
    bool removeSection(std::string_view section);

    // The file's bytes, every line ended by CR LF.
    std::string text() const;

  private:
    struct Line {
        std::string raw;
        enum Kind { Other, Section, Key } kind = Other;
        std::string name;  // section or key name, trimmed
        std::string value; // key value, trimmed, quotes kept
        bool hasEquals = false;
    };
    // Index range of a section's lines after its header: [first, last).
    struct Range {
        size_t header, first, last;
    };

    static Line parse(std::string raw);
    std::optional<Range> find(std::string_view section) const;
    std::optional<size_t> findKey(const Range& r, std::string_view key) const;

    std::string bom_; // a UTF-8 byte-order mark at the start, kept as found
    std::vector<Line> lines_;
};

// File operations over IniDocument. Reads never fail; writes return false when the file cannot
// be written (the file is replaced whole through a temporary file beside it; folders are not made).
std::string iniRead(const std::string& path, std::string_view section, std::string_view key,
                    std::string_view def = "");
std::vector<std::string> iniReadSection(const std::string& path, std::string_view section);
bool iniWrite(const std::string& path, std::string_view section, std::string_view key,
              std::string_view value);
bool iniDeleteKey(const std::string& path, std::string_view section, std::string_view key);
bool iniDeleteSection(const std::string& path, std::string_view section);

// Whole-file helpers the INI layer stands on. A missing or unreadable file, one that is no
// regular file, or one above 16 MiB reads as "".
std::string readFileBytes(const std::string& path);
bool writeFileBytes(const std::string& path, std::string_view bytes);

} // namespace platform
