// What others could have put or held in the data folder while it was open to them (see folders.h),
// dealt with once it is the user's alone and before anything in it is read or written. Another
// user's files, whatever they are, are moved into a subfolder named for that, never deleted. The
// user's own files that others could have opened (writable by the group or by everyone, or with
// other names too) are renewed as fresh 0600 copies (see renewFile), and so are the lock files and
// their guards, which they could hold.
#pragma once

#include "platform/folders.h"

#include <string>

namespace platform {

// The subfolder of the data folder that other users' files are moved into.
constexpr const char* kSetAsideFolder = "set aside from other users";

// fd: a read-only descriptor of the data folder, folder its path. What was moved goes into found.
void setAsideOthersFiles(int fd, const std::string& folder, DataFolder& found);

} // namespace platform
