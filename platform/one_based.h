// Lists counted from 1, as the line protocol counts frame elements and ids and the program
// counts its lists of values, texts, waveforms and ports. An index outside 1..Count throws
// std::out_of_range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

// The zero-based slot of element i of a list of count elements; what names the list in the error.
inline size_t oneBasedSlot(int32_t i, size_t count, const char* what = "list") {
    if (i < 1 || static_cast<size_t>(i) > count)
        throw std::out_of_range(std::string(what) + ": index " + std::to_string(i) + " outside 1.." +
                                std::to_string(count));
    return static_cast<size_t>(i - 1);
}

// A list counted from 1.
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
    size_t slot(int32_t i) const { return oneBasedSlot(i, items_.size()); }

    std::vector<T> items_;
};
