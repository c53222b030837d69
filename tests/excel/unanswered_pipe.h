// A listening socket in the office's place that never takes a connection and never says a word:
// connections wait in its backlog (backlog 0: at most one) until it is full.
#pragma once

#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

class UnansweredPipe {
  public:
    UnansweredPipe(const std::string& path, int backlog) : path_(path) {
        ::unlink(path.c_str());
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
        ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
              ::listen(fd_, backlog) == 0;
    }
    ~UnansweredPipe() {
        if (fd_ >= 0) ::close(fd_);
        ::unlink(path_.c_str());
    }
    UnansweredPipe(const UnansweredPipe&) = delete;
    UnansweredPipe& operator=(const UnansweredPipe&) = delete;
    bool ok() const { return ok_; }

  private:
    std::string path_;
    int fd_ = -1;
    bool ok_ = false;
};
