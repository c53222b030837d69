// The rule at the door of the data folder, as OpenSSH's StrictModes checks the path of a key: every
// folder from the root down must belong to the user or to root and be writable by nobody else,
// checked by descriptor, so that nothing can be swapped between the check and the use.
#pragma once

#include "platform/folders.h"

#include <string>
#include <sys/types.h>

namespace platform {

enum class FolderVerdict { Trusted, OpenToOthers, AnotherUsers };

// How the rule judges one folder of owner and mode for user. Trusted when it belongs to the user
// or root and nobody else may write it; a root-owned sticky folder (such as /tmp) is trusted on the
// way, but never as the last, since others may make names there (the next folder is judged in its
// turn, and must be the user's). Write access of a group counts for nothing when the group has no
// member but the user (usersGroup: a user private group, as under umask 002).
FolderVerdict judgeFolder(uid_t owner, mode_t mode, bool usersGroup, bool last, uid_t user);

// Whether group gid has no member but user, by its list of members and by users' own groups.
bool groupIsUsersAlone(gid_t gid, uid_t user);

// Makes the folder name in the folder at (0700 whatever the umask took of the user's bits); a folder
// made meanwhile by someone else is left to be judged. Whether there is something at name now.
bool makeFolderAt(int at, const std::string& name);

// Walks from "/" down to path (absolute), each folder opened by openat with O_NOFOLLOW relative to
// the one before and judged by fstat. Folders missing on the way are made (0700 whatever the umask);
// a link of the user's or root's is followed, anyone else's refused. The last `own` folders of path
// (the program's own), when they are the user's and open to others, are made his alone (0700).
// A read-only descriptor of the folder (the caller closes it), or -1 with found's problem filled
// in. madePrivate: whether the folder itself had been open to others.
int walkToFolder(const std::string& path, size_t own, DataFolder& found, bool& madePrivate);

} // namespace platform
