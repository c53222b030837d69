// Display names of measured values from "strings.ini" in the program folder, section
// [NameStrReplace]: `name = "Display name"`. Read once at start-up.
#pragma once

#include <string>
#include <utility>
#include <vector>

class NameReplacements {
  public:
    // Reads "<folder>/strings.ini"; a missing file or section gives no display names.
    void LoadNameReplacements(const std::string& programFolder);
    // The entries of the section, one per line as the INI layer gives them ("name=value").
    void setEntries(const std::vector<std::string>& entries);

    // The display name of name (case-sensitive; the last matching entry wins), or name itself.
    std::string TranslateName(const std::string& name) const;

    // One row per entry; rows of unusable entries stay empty.
    const std::vector<std::pair<std::string, std::string>>& rows() const { return rows_; }

  private:
    std::vector<std::pair<std::string, std::string>> rows_;
};
