/*
 * An ordered list of shared cell items, addressed 1-based from outside: index turns each outside
 * number into a vector slot for Remove, ItemString and Item. Only Add and AddStr put items in, and
 * neither stores a null, so the joins and merges below read every item without a check.
 */
#include "model/strings.h"

#include "platform/one_based.h"

#include <stdexcept>

size_t clsStrings::index(int32_t Index) const {
    return oneBasedSlot(Index, items_.size(), "clsStrings");
}

void clsStrings::Add(Ref Item) {
    if (!Item) throw std::invalid_argument("clsStrings: null item");
    items_.push_back(std::move(Item));
}

void clsStrings::AddStr(std::string_view Item, std::string_view Format) {
    auto s = std::make_shared<clsString>();
    s->StringValue = Item;
    s->Format = Format;
    items_.push_back(std::move(s));
}

void clsStrings::Remove(int32_t Index) {
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index(Index)));
}

const std::string& clsStrings::ItemString(int32_t Index) const {
    return items_[index(Index)]->StringValue;
}

const clsStrings::Ref& clsStrings::Item(int32_t Index) const {
    return items_[index(Index)];
}

std::vector<std::string> clsStrings::Strings() const {
    std::vector<std::string> out;
    out.reserve(items_.size());
    for (const Ref& s : items_)
        out.push_back(s->StringValue);
    return out;
}

// Two items "a" and "b" joined with ";" give "a;b"; an empty list gives an empty text.
std::string clsStrings::CSV(std::string_view Delimiter) const {
    std::string out;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (i > 0) out += Delimiter;
        out += items_[i]->StringValue;
    }
    return out;
}

void clsStrings::MergeByRef(const clsStrings& strs) {
    // A copy of the references first, so merging a list into itself doubles it once.
    std::vector<Ref> add = strs.items_;
    items_.insert(items_.end(), add.begin(), add.end());
}

// Each item is copied into a new shared item, so later changes through either list stay apart; the
// copies are gathered first, so merging a list into itself also doubles it once.
void clsStrings::MergeByVal(const clsStrings& strs) {
    std::vector<Ref> add;
    add.reserve(strs.items_.size());
    for (const Ref& s : strs.items_)
        add.push_back(std::make_shared<clsString>(*s));
    items_.insert(items_.end(), add.begin(), add.end());
}
