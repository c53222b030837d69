#include "excel/calc/office_pipe.h"

#include <osl/file.hxx>
#include <rtl/digest.h>
#include <rtl/ustring.hxx>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace excel::calc {

namespace {

constexpr char kSendArguments[] = "InternalIPC::SendArguments";
constexpr char kProcessingDone[] = "InternalIPC::ProcessingDone";

std::string pipeDirectory() {
    // Where the office's runtime puts its pipes.
    if (::access("/tmp", W_OK) == 0) return "/tmp";
    return "/var/tmp";
}

std::string pipePath(const std::string& name) {
    return pipeDirectory() + "/OSL_PIPE_" + std::to_string(::getuid()) + "_" + name;
}

class Socket {
  public:
    Socket(const std::string& path, int64_t deadlineMs) { fd_ = connectBefore(path, deadlineMs, why_); }
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    bool connected() const { return fd_ >= 0; }
    Reach why() const { return why_; }

    // Whether the other side says anything within timeoutMs.
    bool greeted(int timeoutMs) {
        const int64_t end = steadyMs() + timeoutMs;
        for (;;) {
            pollfd p{fd_, POLLIN, 0};
            const int r = ::poll(&p, 1, static_cast<int>(std::max<int64_t>(0, end - steadyMs())));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return false;
            char byte = 0;
            const ssize_t n = ::recv(fd_, &byte, 1, 0);
            if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
            return n > 0;
        }
    }

    // Reads one NUL-terminated message; nullopt-like empty with timedOut set when nothing came.
    bool readMessage(std::string& out, int timeoutMs, bool& timedOut) {
        out.clear();
        timedOut = false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd p{fd_, POLLIN, 0};
            const int r = ::poll(&p, 1, static_cast<int>(std::max<int64_t>(0, left.count())));
            if (r == 0) {
                timedOut = true;
                return false;
            }
            if (r < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            char buf[256];
            const ssize_t n = ::recv(fd_, buf, sizeof(buf), 0);
            if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
            if (n <= 0) return false;
            for (ssize_t i = 0; i < n; ++i) {
                if (buf[i] == '\0') return true;
                out += buf[i];
            }
            if (out.size() > 4096) return false;
        }
    }
    bool send(const std::string& bytes, int timeoutMs) {
        const int64_t end = steadyMs() + timeoutMs;
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n > 0) {
                done += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                pollfd p{fd_, POLLOUT, 0};
                const int left = static_cast<int>(std::max<int64_t>(0, end - steadyMs()));
                if (left > 0 && ::poll(&p, 1, left) >= 0) continue;
            }
            return false;
        }
        return true;
    }

  private:
    int fd_ = -1;
    Reach why_ = Reach::None;
};

// One command-line argument as the office's pipe carries it: "," before it, "\" "," and NUL escaped.
std::string pipeArgument(const std::string& arg) {
    std::string out = ",";
    for (char c : arg) {
        if (c == ',' || c == '\\') out += '\\';
        if (c == '\0') {
            out += "\\0";
            continue;
        }
        out += c;
    }
    return out;
}

} // namespace

std::string defaultProfileUrl() {
    std::string config;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x != nullptr && x[0] == '/')
        config = x;
    else if (const char* h = std::getenv("HOME"); h != nullptr)
        config = std::string(h) + "/.config";
    const std::string path = config + "/libreoffice/4";
    rtl::OUString url;
    const rtl::OUString sys = rtl::OStringToOUString(rtl::OString(path.c_str()), RTL_TEXTENCODING_UTF8);
    if (osl::FileBase::getFileURLFromSystemPath(sys, url) != osl::FileBase::E_None) return "";
    return rtl::OUStringToOString(url, RTL_TEXTENCODING_UTF8).getStr();
}

std::string profileHash(const std::string& profileUrl) {
    const rtl::OUString url = rtl::OStringToOUString(rtl::OString(profileUrl.c_str()), RTL_TEXTENCODING_UTF8);
    unsigned char digest[RTL_DIGEST_LENGTH_MD5];
    rtl_digest_MD5(url.getStr(), static_cast<sal_uInt32>(url.getLength() * sizeof(sal_Unicode)), digest,
                   sizeof(digest));
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char b : digest) {
        if (b >= 16) out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

OfficePipes officePipes(const std::string& profileUrl) {
    OfficePipes p;
    p.profileUrl = profileUrl;
    const std::string hash = profileHash(profileUrl);
    p.singleInstance = pipePath("SingleOfficeIPC_" + hash);
    p.unoName = "mirelon_" + hash;
    p.unoPath = pipePath(p.unoName);
    return p;
}

bool ownSocket(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::getuid();
}

namespace {

// A group of the user alone: his own group, named after him, with nobody else in it (the usual
// private group of each user, which a umask of 002 lets write).
bool groupOfTheUserAlone(gid_t gid) {
    if (gid != ::getgid()) return false;
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* user = nullptr;
    group gr{};
    group* found = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size() / 2, &user) != 0 || user == nullptr)
        return false;
    if (::getgrgid_r(gid, &gr, buf.data() + buf.size() / 2, buf.size() / 2, &found) != 0 || found == nullptr)
        return false;
    if (std::strcmp(user->pw_name, found->gr_name) != 0) return false;
    for (char** member = found->gr_mem; *member != nullptr; ++member)
        if (std::strcmp(*member, user->pw_name) != 0) return false;
    return true;
}

// "srwxrwxrwx", as ls shows a socket's mode.
std::string modeText(mode_t mode) {
    std::string text = S_ISSOCK(mode) ? "s" : S_ISLNK(mode) ? "l" : S_ISDIR(mode) ? "d" : "-";
    const char* letters = "rwxrwxrwx";
    for (int bit = 0; bit < 9; ++bit)
        text += (mode & (0400 >> bit)) ? letters[bit] : '-';
    return text;
}

std::string userName(uid_t uid) {
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr)
        return found->pw_name;
    return "user " + std::to_string(uid);
}

} // namespace

namespace {

PipeName kindOf(const struct stat& st) {
    if (st.st_uid != ::getuid()) return PipeName::OtherUser;
    if (!S_ISSOCK(st.st_mode)) return PipeName::NoSocket;
    // Connecting takes the right to write to the socket.
    if ((st.st_mode & S_IWOTH) || ((st.st_mode & S_IWGRP) && !groupOfTheUserAlone(st.st_gid)))
        return PipeName::OpenToOthers;
    return PipeName::Ours;
}

enum class Whose { Ours, Office };

PipeSeen look(const std::string& path, Whose whose) {
    PipeSeen seen;
    struct stat st {};
    const bool found = ::lstat(path.c_str(), &st) == 0;
    if (!found && errno == ENOENT) return seen;
    seen.kind = found ? kindOf(st) : PipeName::NoSocket;
    seen.what = path + ":unreadable";
    if (found)
        seen.what = path + ":" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" +
                    std::to_string(st.st_uid) + ":" + std::to_string(st.st_mode);
    const bool ours = whose == Whose::Ours;
    const std::string lead = "Mirelon cannot reach the office safely: ";
    const std::string name = ours ? "the name of its pipe, " : "the name of the office's own pipe, ";
    const std::string notAsked =
        ours ? " Mirelon does not use it, nor does it ask the office to open its pipe there."
             : " Mirelon neither asks an office there to open a pipe for it nor starts one.";
    switch (seen.kind) {
    case PipeName::Free:
    case PipeName::Ours:
        break;
    case PipeName::OtherUser:
        seen.why = lead + name + path + ", is taken by another user (" + userName(st.st_uid) + ")." +
                   notAsked +
                   "\r\n\r\nPlease have that file removed (the administrator can), then try again.";
        break;
    case PipeName::OpenToOthers:
        if (ours)
            seen.why = lead + "other users may connect to its pipe " + path + " (" + modeText(st.st_mode) +
                       ") and so take control of the office." + notAsked +
                       "\r\n\r\nPlease close the office, then try again: New Book starts it with a pipe of "
                       "your own.";
        else
            seen.why = lead + "other users may connect to the office's own pipe " + path + " (" +
                       modeText(st.st_mode) +
                       ") and so take control of the office, and of any pipe it would open for Mirelon. "
                       "Mirelon does not ask that office to open one."
                       "\r\n\r\nPlease close that office, then try again: New Book then starts one whose "
                       "pipes are yours alone.";
        break;
    case PipeName::NoSocket:
        seen.why = lead + name + path + ", is taken by something that is no pipe." + notAsked +
                   "\r\n\r\nPlease remove that file, then try again.";
        break;
    }
    return seen;
}

} // namespace

PipeSeen lookAtPipe(const std::string& path) {
    return look(path, Whose::Ours);
}

PipeSeen lookAtOfficePipe(const std::string& path) {
    return look(path, Whose::Office);
}

PipeName pipeName(const std::string& path) {
    return lookAtPipe(path).kind;
}

std::string pipeNameText(const std::string& path) {
    return lookAtPipe(path).why;
}

int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

namespace {

// The name was ours when looked at; the one who listens there now must be too (a name freed by an
// office that ended meanwhile may have been taken).
bool peerIsUs(int fd) {
    ucred peer{};
    socklen_t len = sizeof(peer);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) == 0 && peer.uid == ::getuid();
}

} // namespace

int connectBefore(const std::string& path, int64_t deadlineMs, Reach& why) {
    why = Reach::None;
    sockaddr_un addr{};
    if (!ownSocket(path) || path.size() >= sizeof(addr.sun_path)) return -1;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    // Never a blocking connect: a listener whose backlog is full would hold it without end.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    for (;;) {
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) {
            if (!peerIsUs(fd)) break;
            why = Reach::Connected;
            return fd;
        }
        const int error = errno;
        if (error == EINTR) continue;
        if (error == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            const int left = static_cast<int>(std::max<int64_t>(0, deadlineMs - steadyMs()));
            int soError = 0;
            socklen_t len = sizeof(soError);
            if (::poll(&p, 1, left) > 0 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) == 0 &&
                soError == 0) {
                if (!peerIsUs(fd)) break;
                why = Reach::Connected;
                return fd;
            }
            why = soError == 0 ? Reach::NotAnswering : Reach::None;
            break;
        }
        // A full backlog: the listener takes no one now; asked again until the deadline.
        if ((error == EAGAIN || error == EWOULDBLOCK) && steadyMs() < deadlineMs) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        why = error == EAGAIN || error == EWOULDBLOCK ? Reach::NotAnswering : Reach::None;
        break;
    }
    ::close(fd);
    return -1;
}

namespace {

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether a connection to the socket at path is refused: nobody listens on it.
bool nobodyListens(const std::string& path) {
    sockaddr_un addr{};
    if (path.size() >= sizeof(addr.sun_path)) return false;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    int r = 0;
    do
        r = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    while (r != 0 && errno == EINTR);
    const bool refused = r != 0 && errno == ECONNREFUSED;
    ::close(fd);
    return refused;
}

// Puts what was taken off a name back there, unless the name was taken again meanwhile.
bool putBack(const std::string& taken, const std::string& path) {
    if (::renameat2(AT_FDCWD, taken.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without that rename: a link is never made over anything either.
    return ::link(taken.c_str(), path.c_str()) == 0 && ::unlink(taken.c_str()) == 0;
}

} // namespace

bool clearDeadSocket(const std::string& path) {
    struct stat seen {};
    struct stat still {};
    if (::lstat(path.c_str(), &seen) != 0 || !S_ISSOCK(seen.st_mode) || seen.st_uid != ::getuid())
        return false;
    // The refusal is that socket's when the socket was at the name before it and after it.
    if (!nobodyListens(path) || ::lstat(path.c_str(), &still) != 0 || !sameFile(seen, still)) return false;
    // Only the user can put something else at a name of his in the pipes' folder (it is sticky),
    // but an office of his may, at any moment. So the socket is not unlinked by its name: what is
    // at the name is moved, in one step, into a folder of our own, and removed there only when it
    // is the socket looked at and nobody listens on it still (an office may have bound it and
    // begun to listen only since the first try). Anything else goes back to its name.
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return false;
    std::string folder = path.substr(0, slash) + "/.mirelon-dead-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr) return false;
    const std::string taken = folder + "/pipe";
    bool cleared = false;
    if (::rename(path.c_str(), taken.c_str()) == 0) {
        struct stat moved {};
        if (::lstat(taken.c_str(), &moved) == 0 && sameFile(seen, moved) && nobodyListens(taken))
            cleared = ::unlink(taken.c_str()) == 0;
        else
            putBack(taken, path); // when it cannot go back, it stays in the folder: never lost
    }
    ::rmdir(folder.c_str());
    return cleared;
}

bool bridgeAnswers(const std::string& path, int boundMs) {
    const int64_t end = steadyMs() + boundMs;
    Socket s(path, end);
    if (!s.connected()) return false;
    return s.greeted(static_cast<int>(std::max<int64_t>(0, end - steadyMs())));
}

OfficeState officeState(const OfficePipes& pipes, int timeoutMs) {
    const int64_t end = steadyMs() + timeoutMs;
    Socket s(pipes.singleInstance, end);
    if (!s.connected()) return s.why() == Reach::NotAnswering ? OfficeState::NotAnswering : OfficeState::None;
    std::string greeting;
    bool timedOut = false;
    const int left = static_cast<int>(std::max<int64_t>(0, end - steadyMs()));
    if (s.readMessage(greeting, left, timedOut) && greeting == kSendArguments) return OfficeState::Runs;
    // An office shutting down closes the pipe; one that is starting or stuck says nothing yet.
    return timedOut ? OfficeState::NotAnswering : OfficeState::None;
}

bool forwardAccept(const OfficePipes& pipes, int timeoutMs) {
    const int64_t end = steadyMs() + timeoutMs;
    const auto left = [end] { return static_cast<int>(std::max<int64_t>(0, end - steadyMs())); };
    // The office makes our pipe as it made its own: it is asked only when others cannot reach
    // its own, and only on a connection to the very socket that was looked at.
    const PipeSeen looked = lookAtOfficePipe(pipes.singleInstance);
    if (looked.kind != PipeName::Ours) return false;
    Socket s(pipes.singleInstance, end);
    if (!s.connected()) return false;
    std::string reply;
    bool timedOut = false;
    if (!s.readMessage(reply, left(), timedOut) || reply != kSendArguments) return false;
    if (lookAtOfficePipe(pipes.singleInstance).what != looked.what) return false;
    // "0": no working folder; the office only takes the acceptor from this command line.
    const std::string args = std::string("InternalIPC::Arguments0") +
                             pipeArgument("--accept=pipe,name=" + pipes.unoName + ";urp;");
    if (!s.send(args + '\0', left())) return false;
    return s.readMessage(reply, left(), timedOut) && reply == kProcessingDone;
}

} // namespace excel::calc
