// A list counted from 1, as the line protocol and its callers count frame elements and ids.
// An index outside 1..Count throws std::out_of_range.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

template <typename T> class OneBased {
  public:
    OneBased() = default;
    explicit OneBased(int32_t count, T fill = T{}) : items_(count > 0 ? count : 0, fill) {}
    OneBased(std::initializer_list<T> init) : items_(init) {}
    explicit OneBased(std::vector<T> items) : items_(std::move(items)) {}

    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    T& operator()(int32_t i) { return items_[slot(i)]; }
    const T& operator()(int32_t i) const { return items_[slot(i)]; }

    // The elements in order, element 1 first.
    const std::vector<T>& values() const { return items_; }
    std::vector<T>& values() { return items_; }

    bool operator==(const OneBased&) const = default;

  private:
    size_t slot(int32_t i) const {
        if (i < 1 || i > Count())
            throw std::out_of_range("index " + std::to_string(i) + " outside 1.." + std::to_string(Count()));
        return static_cast<size_t>(i - 1);
    }

    std::vector<T> items_;
};
