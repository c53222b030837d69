// Where the program keeps its files. The data folder holds the user's settings, the registry
// store and the recovery files; the program folder holds the program, libquillon.so and the files
// shipped beside them.
#pragma once

#include <string>

namespace platform {

// "$APPDATA/Ostrana/Mirelon" when APPDATA names an existing folder, else
// "$XDG_CONFIG_HOME/Ostrana/Mirelon" (an absolute XDG_CONFIG_HOME only, as the XDG rules say),
// else "~/.config/Ostrana/Mirelon". The folder is created (with its parents, see makeFolders) on
// each call when missing; when it cannot be created the program folder is used, as the program always did,
// and
// "" when that is unknown too (never the current folder). The environment is read on every call.
// No trailing slash.
std::string dataFolder();

// Makes the folder path and those of its parents that are missing, each the user's alone (0700)
// whatever the umask, as the XDG rules ask of a folder made for a user's data; folders already there
// are left as they are. Whether path is a folder now.
bool makeFolders(const std::string& path);

// The folder of the running executable; "" when it cannot be found (see quillon::programFolder).
std::string programFolder();

} // namespace platform
