// A flag that is set for the lifetime of a scope and cleared however the scope is left: the
// engine's "a poll tick runs" and "a command waits for its answer".
#pragma once

class ScopedFlag {
  public:
    explicit ScopedFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~ScopedFlag() { flag_ = false; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

  private:
    bool& flag_;
};
