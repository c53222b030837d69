// Reaching the office the user runs. An office keeps one listening pipe per user profile, named
// after a hash of the profile's location, through which a second start of the office hands its
// command line to the first one and quits. The export uses the same pipe to tell whether an office
// runs (without starting one) and to ask it to accept UNO connections on a pipe of our own; both
// pipes are private to the user, no network port is ever opened.
#pragma once

#include <cstdint>
#include <string>

namespace excel::calc {

// The file URL of the user's office profile: $XDG_CONFIG_HOME (or ~/.config) /libreoffice/4.
std::string defaultProfileUrl();

struct OfficePipes {
    std::string profileUrl;     // the profile's file URL
    std::string singleInstance; // path of the office's own pipe for that profile
    std::string unoName;        // name of our UNO pipe ("pipe,name=...")
    std::string unoPath;        // path of that pipe's socket
};
OfficePipes officePipes(const std::string& profileUrl);

// The hash the office names its pipe with: MD5 of the URL's UTF-16 text, each byte in lower-case
// hex without leading zeros.
std::string profileHash(const std::string& profileUrl);

// The time on the steady clock in ms, which deadlines are given in.
int64_t steadyMs();

// Connecting to a socket of ours at path, before the deadline: a connected socket's descriptor (the
// caller's to close), or -1 with why. A listener that does not take the connection in time (its
// backlog full: a frozen office, or one that never accepts) does not answer; no socket, or nobody
// listening on it, is none.
enum class Reach { Connected, None, NotAnswering };
int connectBefore(const std::string& path, int64_t deadlineMs, Reach& why);

// Whether the office behind the UNO pipe at path answers within boundMs: a new connection there is
// greeted by the office's bridge (its first protocol request), which the office sends from the
// connection's own threads, not its main thread. So an office busy with long work answers and a
// frozen one does not. Nothing of the office is asked for, so no object of it is held afterwards.
bool bridgeAnswers(const std::string& path, int boundMs);

enum class OfficeState { None, Runs, NotAnswering };
// Whether an office of the profile runs and answers on its pipe (it is asked nothing).
OfficeState officeState(const OfficePipes& pipes, int timeoutMs);
// Hands "--accept=pipe,name=<unoName>;urp;" to the running office. False when no office took it,
// or when its own pipe is not the user's alone (see lookAtOfficePipe); never starts one.
bool forwardAccept(const OfficePipes& pipes, int timeoutMs);
// True when a socket file of ours exists at path (a file of another user is never trusted).
bool ownSocket(const std::string& path);

// What lies at the name of our UNO pipe. It is used only when it is our own socket that no other
// user may connect to (through it the office can be made to do anything); with anything else
// there the office is not asked to open the pipe either: it would try without end to take a name
// it cannot have.
enum class PipeName {
    Free,         // nothing there: the office may be asked to open the pipe
    Ours,         // our socket, the user's alone
    OtherUser,    // something of another user
    OpenToOthers, // our socket, but others may connect to it (its mode)
    NoSocket,     // something of ours that is no socket
};
PipeName pipeName(const std::string& path);
// Why the pipe at path is not used, for the user; "" when it may be.
std::string pipeNameText(const std::string& path);
// Both from one look at the name, and what was seen there (device, inode, owner, mode: another
// thing at the name, or the same one changed, differs).
struct PipeSeen {
    PipeName kind = PipeName::Free;
    std::string why;
    std::string what;
};
PipeSeen lookAtPipe(const std::string& path);
// The same look at the office's own pipe (singleInstance). The office makes the pipe it is asked
// for with the mode it made its own with, and whoever may connect to its own controls it already:
// an office whose own pipe is not the user's alone is never asked for ours.
PipeSeen lookAtOfficePipe(const std::string& path);

// Removes a socket of the user's own at path that nobody listens on (an office that ended leaves
// its pipes behind): true when it was removed. Anything of another user, anything that is no
// socket, and a socket listened on stay as they are, also when they come to the name meanwhile.
bool clearDeadSocket(const std::string& path);

} // namespace excel::calc
