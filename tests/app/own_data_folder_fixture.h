// A main window on a data folder that another user of the machine (nobody) may look into, as the
// program's folders were under umask 022: for tests where he puts or holds something there.
#pragma once

#include "app/main_window_fixture.h"
#include "platform/write_target.h"
#include "support/other_users_locks.h"

#include <sys/stat.h>
#include <unistd.h>

class OwnDataFolderWindow : public MainWindowFixture {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        for (const std::string& folder : {appData.path().string(), appData.file("Ostrana"), dataFolder()})
            ::chmod(folder.c_str(), 0755);
    }
    // Makes path (a file, folder or link) his.
    static void hisOwn(const std::string& path) {
        ASSERT_EQ(::lchown(path.c_str(), OtherUsersLocks::kOtherUser, OtherUsersLocks::kOtherUser), 0)
            << path;
    }
    static std::string him() { return platform::userName(OtherUsersLocks::kOtherUser); }
};
