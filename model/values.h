// The ordered list of an exposure's measured values, counted from 1. It holds references: the
// same value object may sit in several lists (SubSet hands out the listed objects themselves).
#pragma once

#include "model/value.h"

#include <cstdint>
#include <memory>
#include <vector>

class clsValues {
  public:
    using Ref = std::shared_ptr<clsValue>;

    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    // Appends the object itself, not a copy; a null reference is refused (std::invalid_argument).
    void Add(Ref Item);
    // Index outside 1..Count: std::out_of_range.
    void Remove(int32_t Index);
    const Ref& Item(int32_t Index) const;

    // NewEnum: the values in list order.
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    // True when any value has this type (Measured is not looked at).
    bool ValueMeasured(int32_t t) const;
    // The last value of this type; else a new unlisted placeholder (Measured false, value 0).
    Ref OfType(int32_t t) const;
    // A new list of the same objects of this type, in list order.
    clsValues SubSet(int32_t t) const;
    // i < 1: Count; else how many values have ValueIndex i.
    int32_t ValuesOfIndex(int32_t i) const;

  private:
    std::vector<Ref> items_;
};
