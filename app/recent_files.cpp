/*
 * Keeps recent paths newest first, capped at a maximum, and mirrors them into a caller-owned menu
 * vector and into numbered registry values. Init must run first: it sizes the menu as separator,
 * one slot per path and a closing separator, which Refresh fills. SavePath and RemovePath edit the
 * list and refresh it.
 */
#include "app/recent_files.h"

#include "platform/registry.h"

#include <algorithm>
#include <stdexcept>

namespace {
std::string valueName(int32_t i) {
    return "RecentFile" + std::to_string(i);
}
} // namespace

void clsRecentFiles::Init(RecentMenuItems* RecentMnuItem, int32_t MaxFilesInList,
                          const std::string& RegPath) {
    menu_ = RecentMnuItem;
    max_ = std::max<int32_t>(0, MaxFilesInList);
    regPath_ = RegPath;
    list_.clear();
    if (menu_ == nullptr) return;
    // An empty menu gets a visible separator, so item 0 exists before resize(1) drops older items.
    if (menu_->empty()) menu_->push_back({"-", true});
    menu_->resize(1);
    for (int32_t i = 1; i <= max_; ++i)
        menu_->push_back({"", false});
    menu_->push_back({"-", false});
}

const std::string& clsRecentFiles::GetPath(int32_t Index) const {
    if (Index < 1 || Index > count()) throw std::out_of_range("recent file index");
    return list_[static_cast<size_t>(Index - 1)];
}

void clsRecentFiles::removeEqual(const std::string& path) {
    list_.erase(std::remove(list_.begin(), list_.end(), path), list_.end());
}

void clsRecentFiles::trim() {
    while (static_cast<int32_t>(list_.size()) > max_)
        list_.pop_back();
}

void clsRecentFiles::SavePath(const std::string& path, bool First) {
    removeEqual(path);
    if (First)
        list_.insert(list_.begin(), path);
    else
        list_.push_back(path);
    trim();
    Refresh();
}

void clsRecentFiles::RemovePath(const std::string& path) {
    removeEqual(path);
    Refresh();
}

void clsRecentFiles::Refresh() {
    trim();
    // The menu is only written once Init has sized it; slot max+1, the closing separator, shows
    // only while a path is listed.
    if (menu_ != nullptr && static_cast<int32_t>(menu_->size()) >= max_ + 2) {
        for (int32_t i = 1; i <= max_; ++i)
            (*menu_)[static_cast<size_t>(i)] = {"", false};
        for (int32_t i = 1; i <= count(); ++i)
            (*menu_)[static_cast<size_t>(i)] = {list_[static_cast<size_t>(i - 1)], true};
        (*menu_)[static_cast<size_t>(max_ + 1)].visible = !list_.empty();
    }
    if (Refreshed) Refreshed();
}

void clsRecentFiles::LoadFromReg() {
    list_.clear();
    for (int32_t i = 1; i <= max_; ++i) {
        std::string path = platform::RegGetString(registry_, HKEY_LOCAL_MACHINE, regPath_, valueName(i), "");
        if (path.empty()) continue;
        // A path stored twice keeps its later place: values a, b, a load as b, a.
        removeEqual(path);
        list_.push_back(path);
    }
    Refresh();
}

void clsRecentFiles::SaveToReg() const {
    // Every slot is blanked first, so a shorter list leaves no stale values behind.
    for (int32_t i = 1; i <= max_; ++i)
        platform::RegSetString(registry_, HKEY_LOCAL_MACHINE, regPath_, valueName(i), "");
    for (int32_t i = 1; i <= count(); ++i)
        platform::RegSetString(registry_, HKEY_LOCAL_MACHINE, regPath_, valueName(i),
                               list_[static_cast<size_t>(i - 1)]);
}
