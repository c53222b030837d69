// The recently used log files, newest first, shown as items of the File menu and kept in the
// registry values "RecentFile1".."RecentFile<max>".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {
class RegistryStore;
}

// One item of the File menu's recent-file group; item 0 is the separator above the group.
struct RecentMenuItem {
    std::string caption;
    bool visible = false;
};
using RecentMenuItems = std::vector<RecentMenuItem>;

class clsRecentFiles {
  public:
    explicit clsRecentFiles(platform::RegistryStore* registry = nullptr) : registry_(registry) {}

    // Adds items 1..MaxFilesInList (hidden) and the closing separator MaxFilesInList + 1 to the
    // menu, whose item 0 must exist; starts an empty list.
    void Init(RecentMenuItems* RecentMnuItem, int32_t MaxFilesInList, const std::string& RegPath);
    // Path at Index, 1 = newest; std::out_of_range outside 1..count().
    const std::string& GetPath(int32_t Index) const;
    void SavePath(const std::string& path, bool First = true);
    void RemovePath(const std::string& path);
    void Refresh();
    void LoadFromReg();
    void SaveToReg() const;

    int32_t count() const { return static_cast<int32_t>(list_.size()); }
    const std::vector<std::string>& paths() const { return list_; }
    // Called after each Refresh, so the window can show the menu items.
    std::function<void()> Refreshed;

  private:
    void removeEqual(const std::string& path);
    void trim();

    platform::RegistryStore* registry_;
    RecentMenuItems* menu_ = nullptr;
    int32_t max_ = 0;
    std::string regPath_;
    std::vector<std::string> list_;
};
