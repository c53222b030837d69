#include "platform/folder_lock.h"

namespace platform {

// Wraps a LockFile in the folder, copying its status at construction and its error only when it is
// unavailable; release frees only a held lock, so repeated calls do nothing.
FolderLock::FolderLock(const std::string& folder) : lock_(folder + "/" + FileName) {
    switch (lock_.status()) {
    case LockFile::Status::Held:
        status_ = Status::Held;
        break;
    case LockFile::Status::InUse:
        status_ = Status::InUse;
        break;
    case LockFile::Status::Unavailable:
        status_ = Status::Unavailable;
        error_ = lock_.error();
        break;
    }
}

void FolderLock::release() {
    if (status_ != Status::Held) return;
    lock_.release();
    status_ = Status::Released;
}

} // namespace platform
