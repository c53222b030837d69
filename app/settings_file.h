// The program's settings file "mirelon.ini" in the data folder: read whole at start-up into the
// program context, written whole at exit and by the settings dialog. Booleans are "True"/"False";
// only the exact text "True" reads as true. Numbers read as the default when not numeric.
#pragma once

#include <cstdint>
#include <string>

struct ProgramContext;

// Reading rules of the settings file, shared by every caller.
bool iniBool(const std::string& text);
std::string iniBoolText(bool value);
// The text as a 32-bit number, or def when it is not numeric or out of range.
int32_t iniLong(const std::string& text, int32_t def);

class SettingsFile {
  public:
    SettingsFile() = default;
    explicit SettingsFile(std::string path) : path_(std::move(path)) {}

    // Set once at start-up; until then reads give their defaults and writes do nothing.
    void setPath(const std::string& path) { path_ = path; }
    const std::string& path() const { return path_; }

    // The value (at most 255 characters), or def when the key is absent.
    std::string ReadIniValue(const std::string& section, const std::string& key,
                             const std::string& def) const;
    // A failed write is ignored: the program goes on with its values in memory.
    void WriteIniValue(const std::string& section, const std::string& key, const std::string& value) const;

    void LoadSettings(ProgramContext& ctx) const;
    void SaveSettings(const ProgramContext& ctx) const;

  private:
    bool readBool(const std::string& section, const std::string& key, const char* def) const;
    int32_t readLong(const std::string& key, const char* def, int32_t fallback) const;

    std::string path_;
};
