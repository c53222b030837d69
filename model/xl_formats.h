// Output formats: which measured values of an exposure go into the first cells of its
// spreadsheet row or CSV line, in which order, with value and unit cells, and empty cells where
// the exposure lacks a value so that the columns of one sensor's rows line up.
#pragma once

#include "model/strings.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class clsExposure;
class clsValue;

// One element of a format: which values it takes and which cells each gives.
class clsXlFormatObj {
  public:
    // Kind bits: a value cell, a unit cell. Flag bit: the cells of one value joined into one.
    static constexpr int32_t ValueCell = 2;
    static constexpr int32_t UnitCell = 4;
    static constexpr int32_t Joined = 2;
    // ObjType codes that are no single value type.
    static constexpr int32_t AllValues = 28;
    static constexpr int32_t UnknownValues = 29;

    int32_t ObjType() const { return objType_; }
    void ObjType(int32_t t) { objType_ = t; }
    bool ChkKind(int32_t knd) const { return (kind_ & knd) == knd; }
    int32_t Kind() const { return kind_; }
    void Kind(int32_t k) { kind_ = k; }
    const std::string& DefaultString() const { return defaultString_; }
    void DefaultString(std::string s) { defaultString_ = std::move(s); }
    bool ChkFlag(int32_t flg) const { return (flag_ & flg) == flg; }
    int32_t Flag() const { return flag_; }
    void Flag(int32_t f) { flag_ = f; }
    void Init(int32_t t, int32_t k, int32_t f = 1);
    // The element's cells for exp.
    clsStrings XlStrings(const clsExposure& exp) const;

    // The value type an ObjType code 0..21 stands for; -1 for any other code.
    static int32_t ValueTypeOf(int32_t objType);

  private:
    void AddValueCells(const clsValue& v, clsStrings& result) const;
    void AddEmptyCells(clsStrings& result) const;

    int32_t objType_ = UnknownValues;
    int32_t kind_ = 0;
    std::string defaultString_;
    int32_t flag_ = 1;
};

// An ordered list of shared items counted from 1; an index outside 1..Count throws
// std::out_of_range.
template <class T> class FormatList {
  public:
    using Ref = std::shared_ptr<T>;

    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    void Add(Ref Item) { items_.push_back(std::move(Item)); }
    void Remove(int32_t Index) { items_.erase(items_.begin() + (at(Index))); }
    const Ref& Item(int32_t Index) const { return items_[static_cast<size_t>(at(Index))]; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

  private:
    long at(int32_t Index) const {
        if (Index < 1 || Index > Count())
            throw std::out_of_range("format index " + std::to_string(Index) + " outside 1.." +
                                    std::to_string(Count()));
        return Index - 1;
    }
    std::vector<Ref> items_;
};

// A named, ordered list of elements.
class clsXlFormat : public FormatList<clsXlFormatObj> {
  public:
    std::string Name;

    void NewFormatObj(int32_t t, int32_t k, int32_t f = 1);
    clsStrings XlStrings(const clsExposure& exp) const;
};

// The seven built-in formats, one chosen per exposure by its sensor, and a list of further
// formats that nothing uses yet.
class clsXlFormats : public FormatList<clsXlFormat> {
  public:
    clsXlFormats();

    int32_t Selected() const { return selected_; }
    void Selected(int32_t s) { selected_ = s; }

    // The cells of the built-in format for exp's sensor.
    clsStrings XlStrings(const clsExposure& exp) const;
    // Appends copies of the "__rf_extra__" cells (mA, total filtration) to Strings.
    void XlStringsAddExtras(const clsExposure& exp, clsStrings& Strings) const;

    // The built-in format chosen for a sensor code.
    const clsXlFormat& FormatFor(int32_t sensorCode) const;

  private:
    clsXlFormat unknown_, rf_, mas_, light_, ct_, survey_, rfExtra_;
    int32_t selected_ = -1;
};
