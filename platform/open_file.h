// Opening files so that none can hang the program or lead it astray. Every file is opened without
// waiting (the open of a named pipe waits for its other end, forever) and taken only when it is a
// regular file. The program's own files (settings, registry store, COM numbers, recovery store,
// received record, locks) are opened besides only through the user's own links where others may
// write to the folder (see write_target.h), and there only when they are the user's own.
#pragma once

#include "platform/write_target.h"

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

namespace platform {

// The file that reading or writing the program's file at path reaches (see writeTarget); a missing
// file is no refusal. Throws RefusedLink for another user's link, RefusedFile for what is no regular
// file or, in a folder others may write to, another user's file; std::system_error when the links
// cannot be followed (ELOOP).
std::string fileTarget(const std::string& path);

// open(2) of the program's file at path, as fileTarget finds it, with flags (O_CREAT, O_APPEND,
// O_TRUNC...) and mode, without waiting: O_NONBLOCK for the open, kept afterwards only when flags
// ask for it. O_TRUNC cuts the file only once it is known to be one of the program's. A descriptor
// (close on exec), or -1 with errno when open fails; throws as fileTarget, also when the file
// opened turns out not to be one. target, when given, is set to the file opened (or tried).
int openFile(const std::string& path, int flags, mode_t mode = 0666, std::string* target = nullptr);

// openFile's open of the file that fileTarget found, which may have changed since (another user's
// file or a pipe put there): whatever it turns out to be is checked again once open.
int openFound(const std::string& file, int flags, mode_t mode = 0666);

// open(2) of a file the user chose (a log), anyone's and through any link, but a regular file
// only, without waiting: a descriptor or -1 with errno; throws RefusedFile for what is no file.
// What is no file is never opened (a device may act on its open), also when it is put at the name
// while the name is looked at.
int openChosenFile(const std::string& path, int flags);
// The whole of a file the user chose (see openChosenFile), of maxBytes at most; nullopt, with
// errno, when it cannot be read, and with EFBIG when it holds more: its size is looked at on the
// descriptor it is read from before a byte is read (and a file that grows past the bound while
// it is read is refused all the same).
std::optional<std::string> readChosenFile(const std::string& path, size_t maxBytes = SIZE_MAX);
// The file that writing a file the user chose replaces or makes (see writeTarget), when there is
// none or a regular file; throws as writeTarget, and RefusedFile for what is no file.
std::string chosenFileTarget(const std::string& path);

// Why the program neither reads nor writes its file at path (the refusal's text), or "" when it
// may (also when there is no file, or its links cannot be followed for another reason).
std::string refusalOf(const std::string& path);

// "<path> belongs to another user (<name>).": his file where the user's own is wanted.
std::string anotherUsersFileText(const std::string& path, uid_t owner);

} // namespace platform
