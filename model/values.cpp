/*
 * Keeps shared references to values in list order and answers lookups by type and reading index by
 * scanning the whole list. Remove and Item turn their 1-based Index into a vector slot through
 * oneBasedSlot.
 */
#include "model/values.h"

#include "platform/one_based.h"

#include <stdexcept>

void clsValues::Add(Ref Item) {
    // Refusing null here lets every scan below dereference its items without a check.
    if (!Item) throw std::invalid_argument("clsValues::Add: no value");
    items_.push_back(std::move(Item));
}

void clsValues::Remove(int32_t Index) {
    items_.erase(items_.begin() +
                 static_cast<std::ptrdiff_t>(oneBasedSlot(Index, items_.size(), "clsValues")));
}

const clsValues::Ref& clsValues::Item(int32_t Index) const {
    return items_[oneBasedSlot(Index, items_.size(), "clsValues")];
}

bool clsValues::ValueMeasured(int32_t t) const {
    for (const auto& v : items_) {
        if (v->ValueType == t) return true;
    }
    return false;
}

clsValues::Ref clsValues::OfType(int32_t t) const {
    Ref found;
    for (const auto& v : items_) {
        // The loop keeps overwriting, so with two kV values the one added last is returned.
        if (v->ValueType == t) found = v; // the later one wins
    }
    if (!found) {
        // The placeholder is never added to this list, so changes made to it do not show up in
        // later lookups.
        found = std::make_shared<clsValue>();
        found->ValueType = t;
    }
    return found;
}

clsValues clsValues::SubSet(int32_t t) const {
    clsValues sub;
    for (const auto& v : items_) {
        if (v->ValueType == t) sub.items_.push_back(v);
    }
    return sub;
}

int32_t clsValues::ValuesOfIndex(int32_t i) const {
    if (i < 1) return Count();
    int32_t n = 0;
    for (const auto& v : items_) {
        if (v->ValueIndex == i) ++n;
    }
    return n;
}
