// A fixed-size byte ring: the receive or transmit queue of one port. Not locked: its port locks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillon::sio {

class ByteQueue {
  public:
    explicit ByteQueue(size_t capacity) : buf_(capacity) {}

    size_t capacity() const { return buf_.size(); }
    size_t size() const { return count_; }
    size_t space() const { return buf_.size() - count_; }
    bool empty() const { return count_ == 0; }
    void clear() { head_ = count_ = 0; }

    // Appends as many of the n bytes as fit; returns how many did.
    size_t push(const uint8_t* data, size_t n) {
        const size_t take = n < space() ? n : space();
        for (size_t i = 0; i < take; ++i)
            buf_[(head_ + count_ + i) % buf_.size()] = data[i];
        count_ += take;
        return take;
    }
    // Puts one byte back in front; false when full.
    bool pushFront(uint8_t b) {
        if (space() == 0) return false;
        head_ = (head_ + buf_.size() - 1) % buf_.size();
        buf_[head_] = b;
        ++count_;
        return true;
    }
    // Copies up to n bytes from the front without removing them.
    size_t peek(uint8_t* out, size_t n) const {
        const size_t take = n < count_ ? n : count_;
        for (size_t i = 0; i < take; ++i)
            out[i] = buf_[(head_ + i) % buf_.size()];
        return take;
    }
    void drop(size_t n) {
        if (n > count_) n = count_;
        head_ = (head_ + n) % buf_.size();
        count_ -= n;
    }
    size_t pop(uint8_t* out, size_t n) {
        const size_t got = peek(out, n);
        drop(got);
        return got;
    }

  private:
    std::vector<uint8_t> buf_;
    size_t head_ = 0;
    size_t count_ = 0;
};

} // namespace quillon::sio
