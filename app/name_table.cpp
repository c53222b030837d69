#include "app/name_table.h"

#include "platform/ini.h"

namespace {

std::string trimBlanks(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

// Only one matching pair of surrounding quotes goes: a name written without quotes stays whole.
std::string unquote(const std::string& s) {
    if (s.size() >= 2 && s.front() == s.back() && (s.front() == '"' || s.front() == '\''))
        return s.substr(1, s.size() - 2);
    return s;
}

} // namespace

void NameReplacements::LoadNameReplacements(const std::string& programFolder) {
    setEntries(platform::iniReadSection(programFolder + "/strings.ini", "NameStrReplace"));
}

void NameReplacements::setEntries(const std::vector<std::string>& entries) {
    rows_.assign(entries.size(), {});
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string& e = entries[i];
        const auto eq = e.find('=');
        // "=" must follow at least one character, and only one "=" may appear.
        if (eq == std::string::npos || eq == 0 || e.find('=', eq + 1) != std::string::npos) continue;
        rows_[i] = {trimBlanks(e.substr(0, eq)), unquote(trimBlanks(e.substr(eq + 1)))};
    }
}

std::string NameReplacements::TranslateName(const std::string& name) const {
    std::string result = name;
    for (const auto& [from, to] : rows_)
        if (from == name) result = to;
    return result;
}
