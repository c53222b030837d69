// The registry values the program keeps (last log file, recent files), stored per user in an INI
// file in the data folder: each key path, its root included ("HKEY_LOCAL_MACHINE\SOFTWARE\..."),
// is a section and each value a key of it. Reads and writes never report errors, as the program
// always treated its registry values: a missing value gives the default and a failed write is lost.
// Values are kept as their bytes: a file name stays the file system's name (UTF-8), so two
// different names never read back as one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The predefined root keys, by their usual numbers.
constexpr uint32_t HKEY_CLASSES_ROOT = 0x80000000u;
constexpr uint32_t HKEY_CURRENT_USER = 0x80000001u;
constexpr uint32_t HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr uint32_t HKEY_USERS = 0x80000003u;

namespace platform {

class RegistryStore {
  public:
    // The file's usual name in the data folder.
    static constexpr const char* FileName = "registry.ini";

    explicit RegistryStore(std::string file) : file_(std::move(file)) {}
    const std::string& file() const { return file_; }

    // The text of the value up to its first zero byte; `def` when the root is unknown or the key
    // or value is missing.
    std::string RegGetString(uint32_t hKey, std::string_view subKey, std::string_view valueName,
                             std::string_view def = "") const;
    // Creates the key when missing and stores the value; false when it was not stored (unknown
    // root, unwritable file, a line break in a name or the value), which most callers ignore. An
    // empty value name is the key's default value.
    bool RegSetString(uint32_t hKey, std::string_view subKey, std::string_view valueName,
                      std::string_view data);

  private:
    std::string file_;
};

// The same through a store that may be absent: no store reads the default and writes nothing.
std::string RegGetString(const RegistryStore* store, uint32_t hKey, std::string_view subKey,
                         std::string_view valueName, std::string_view def = "");
bool RegSetString(RegistryStore* store, uint32_t hKey, std::string_view subKey, std::string_view valueName,
                  std::string_view data);

} // namespace platform
