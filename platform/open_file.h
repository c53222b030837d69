// Opening files so that none can hang the program or lead it astray. Every file is opened without
// waiting (the open of a named pipe waits for its other end, forever) and taken only when it is a
// regular file.
//
// The program's own files (settings, registry store, COM numbers, recovery store, received record,
// locks) live in the data folder, which only the user may change (see folders.h); they are reached
// through the user's own links only (see write_target.h). One rule holds for each of them whenever
// it is opened: it is a regular file of the user's own, which nobody else can open: one made is
// 0600 whatever the umask, and one that others could have opened (wider than 0600, left so by an
// older version, or with other names too) is replaced by a fresh 0600 copy before use, so that what
// they hold of the old one reaches nothing of the program's.
#pragma once

#include "platform/write_target.h"

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The file that reading or writing the program's file at path reaches (see writeTarget); a missing
// file is no refusal. Throws RefusedLink for another user's link, RefusedFile for what is no regular
// file or another user's file; std::system_error when the links cannot be followed (ELOOP).
std::string fileTarget(const std::string& path);

// open(2) of the program's file at path (see fileTarget), by the rule above, with flags (O_CREAT,
// O_APPEND...) and without waiting: O_NONBLOCK for the open, kept afterwards only when flags ask for
// it. O_TRUNC says the file's bytes are not wanted: they are cut once the file is known to be the
// program's (when it is opened for writing), and not copied when it is replaced. A descriptor (close
// on exec), or -1 with errno when open fails; throws as fileTarget, also when the file opened turns
// out not to be one. target, when given, is set to the file opened (or tried).
int openFile(const std::string& path, int flags, std::string* target = nullptr);

// openFile of the program's lock file at path, read-only, made when missing. A fresh file that
// replaces one others could open is locked (flock, LOCK_EX) before it takes the name, and returned
// so: two programs of the user's that replace the file at once never lock two files.
int openLock(const std::string& path, std::string* target = nullptr);

// Puts a fresh 0600 file of the user's in place of his regular file at file (its bytes copied when
// keepBytes), as openFile does with one others could open: what anyone holds of the old file stays
// with the old file, and another name of it keeps it. True once done; false when the name held
// another file meanwhile (nothing is changed then) or, with errno, when no fresh file can be made.
bool renewFile(const std::string& file, bool keepBytes);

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

} // namespace platform
