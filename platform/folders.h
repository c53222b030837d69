// Where the program keeps its files. The data folder holds the user's settings, the registry
// store and the recovery files; the program folder holds the program, libquillon.so and the files
// shipped beside them.
//
// The data folder is the user's own, or it is not used. Before anything in it is opened, it and every
// folder on the way to it from the root must belong to the user or to root and be writable by
// nobody else (see folder_walk.h), so that no other user can add, swap or hold a name there. The
// program's own two folders ("Ostrana" and "Mirelon") are made the user's alone when he owns them
// and others could write them (as an older version left them); what others could have put or held in
// the data folder meanwhile is then set aside (see set_aside.h). Any other folder on the way that is
// another user's, or that others may write, keeps the program from using the data folder at all;
// so does one that cannot be made. It never falls back to another folder.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

struct DataFolder {
    enum class Problem {
        None,             // the folder is used
        AnotherUsers,     // `where` (the data folder or one on the way) belongs to another user, `owner`
        OpenToOthers,     // others may write `where` (`mode`), and the program may not close it
        AnotherUsersLink, // `where` is a link of another user's (`owner`) to `linkTarget`
        CannotMake,       // `where` cannot be made, or is no folder (`error`)
        NoPlace,          // no folder is known for it (neither APPDATA nor XDG_CONFIG_HOME, no home)
    };
    Problem problem = Problem::NoPlace;
    std::string path;       // as named (no trailing slash); empty when there is no place for it
    std::string namedBy;    // where path comes from: "APPDATA", "XDG_CONFIG_HOME" or "HOME"
    std::string where;      // the folder or link the problem is with
    uid_t owner = 0;        // its owner
    mode_t mode = 0;        // its mode
    std::string linkTarget; // where the link points
    int error = 0;          // why it cannot be made
    struct SetAside {
        std::string name; // in the data folder, as it was found
        uid_t owner;
    };
    // Other users' files found in the data folder when it was open to them, moved into
    // setAsideFolder (never deleted), by name.
    std::vector<SetAside> setAside;
    std::string setAsideFolder;

    bool used() const { return problem == Problem::None; }
};

// The data folder: "$APPDATA/Ostrana/Mirelon" when APPDATA names an existing folder, else
// "$XDG_CONFIG_HOME/Ostrana/Mirelon" (an absolute XDG_CONFIG_HOME only, as the XDG rules say),
// else "~/.config/Ostrana/Mirelon"; made (0700, whatever the umask) with the folders missing on the
// way, and made the user's alone by the rule above. The environment is read on every call.
DataFolder openDataFolder();
// openDataFolder's path when it is used, else "".
std::string dataFolder();

// Makes the folder path and those of its parents that are missing, each the user's alone (0700)
// whatever the umask, as the XDG rules ask of a folder made for a user's data; folders already there
// are left as they are. Whether path is a folder now.
bool makeFolders(const std::string& path);

// The folder of the running executable; "" when it cannot be found (see quillon::programFolder).
std::string programFolder();

} // namespace platform
