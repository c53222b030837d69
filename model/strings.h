// Cell lists: an exposure turned into cells is a list of texts, each with the spreadsheet number
// format of its cell beside it. Lists hold shared items, so one cell may sit in several lists.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class clsString {
  public:
    std::string StringValue; // the cell's text (bytes)
    std::string Format;      // the cell's number format, "" for none
};

class clsStrings {
  public:
    using Ref = std::shared_ptr<clsString>;

    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    // Appends the item itself (shared, not copied); a null reference is refused (std::invalid_argument).
    void Add(Ref Item);
    // Appends a new item with these texts.
    void AddStr(std::string_view Item, std::string_view Format = "");
    // Index outside 1..Count: std::out_of_range.
    void Remove(int32_t Index);
    const std::string& ItemString(int32_t Index) const;
    const Ref& Item(int32_t Index) const;

    // NewEnum: the items in list order.
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    // The items' texts, 0-based, in list order.
    std::vector<std::string> Strings() const;
    // The items' texts joined by Delimiter, nothing quoted or escaped.
    std::string CSV(std::string_view Delimiter) const;

    // Appends the items of strs themselves: later changes through either list show in both.
    void MergeByRef(const clsStrings& strs);
    // Appends copies of the items of strs.
    void MergeByVal(const clsStrings& strs);

  private:
    size_t index(int32_t Index) const;

    std::vector<Ref> items_;
};
