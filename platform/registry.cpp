/*
 * Maps registry calls onto the INI store. The root constant and subkey are joined into a section
 * name, and the value name becomes a key ("@" for the default). Each read parses the whole file
 * afresh, and each write goes through iniWrite with the value guarded against the reader's
 * trimming. The free functions forward to a store when there is one, else give the default or
 * false.
 */
#include "platform/registry.h"

#include "platform/ini.h"

#include <optional>

namespace platform {

namespace {

// An unknown root gives no section, so the callers return the default or false. Leading
// backslashes are dropped, so "\SOFTWARE\X" and "SOFTWARE\X" under HKEY_CURRENT_USER both give the
// section "HKEY_CURRENT_USER\SOFTWARE\X". An empty subkey gives the root's name alone.
std::optional<std::string> section(uint32_t hKey, std::string_view subKey) {
    const char* root = nullptr;
    switch (hKey) {
    case HKEY_CLASSES_ROOT:
        root = "HKEY_CLASSES_ROOT";
        break;
    case HKEY_CURRENT_USER:
        root = "HKEY_CURRENT_USER";
        break;
    case HKEY_LOCAL_MACHINE:
        root = "HKEY_LOCAL_MACHINE";
        break;
    case HKEY_USERS:
        root = "HKEY_USERS";
        break;
    default:
        return std::nullopt;
    }
    std::string s = root;
    while (!subKey.empty() && subKey.front() == '\\')
        subKey.remove_prefix(1);
    if (!subKey.empty()) s.append("\\").append(subKey);
    return s;
}

// The default value has no name; the file calls it "@", as registry export files do.
std::string_view keyName(std::string_view valueName) {
    return valueName.empty() ? "@" : valueName;
}

// Reading trims blanks and strips one pair of matching quotes, so a value that would lose either
// is written inside one more pair of quotes.
std::string protect(std::string_view v) {
    // A value 'x' that carries its own single quotes is stored as "'x'"; the reader strips the
    // outer pair and gives 'x' back. A value with a blank at either end keeps that blank the same
    // way.
    bool blankEnds =
        !v.empty() && (v.front() == ' ' || v.front() == '\t' || v.back() == ' ' || v.back() == '\t');
    bool quoted = v.size() >= 2 && v.front() == v.back() && (v.front() == '"' || v.front() == '\'');
    if (blankEnds || quoted) return "\"" + std::string(v) + "\"";
    return std::string(v);
}

} // namespace

std::string RegistryStore::RegGetString(uint32_t hKey, std::string_view subKey, std::string_view valueName,
                                        std::string_view def) const {
    auto s = section(hKey, subKey);
    if (!s) return std::string(def);
    auto v = IniDocument(readFileBytes(file_)).get(*s, keyName(valueName));
    if (!v) return std::string(def);
    // Only the text before the first zero byte is returned: a stored "ab\0cd" reads as "ab".
    return v->substr(0, v->find('\0'));
}

bool RegistryStore::RegSetString(uint32_t hKey, std::string_view subKey, std::string_view valueName,
                                 std::string_view data) {
    auto s = section(hKey, subKey);
    return s && iniWrite(file_, *s, keyName(valueName), protect(data));
}

std::string RegGetString(const RegistryStore* store, uint32_t hKey, std::string_view subKey,
                         std::string_view valueName, std::string_view def) {
    return store != nullptr ? store->RegGetString(hKey, subKey, valueName, def) : std::string(def);
}

bool RegSetString(RegistryStore* store, uint32_t hKey, std::string_view subKey, std::string_view valueName,
                  std::string_view data) {
    return store != nullptr && store->RegSetString(hKey, subKey, valueName, data);
}

} // namespace platform
