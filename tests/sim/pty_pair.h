// A pseudo-terminal pair for the simulated instrument: the master is the instrument's end, the
// slave is the serial port the program opens. The slave is held open (raw) for the pair's
// lifetime so the master never reads EIO while the program has the port closed.
#pragma once

#include <string>

namespace sim {

class PtyPair {
  public:
    PtyPair(); // throws std::system_error when no pty can be had
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    int masterFd() const { return master_; } // non-blocking
    int slaveFd() const { return slave_; }   // non-blocking, raw
    const std::string& slavePath() const { return path_; }

  private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

} // namespace sim
