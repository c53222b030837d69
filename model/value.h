// One measured value of an exposure: the Value element's attribute texts, its number and type
// code, and its screen and spreadsheet texts.
//
// For the exposure (clsExposure): a value reads a few fields of the exposure it belongs to, and
// the program settings, whenever it makes a text. To keep value.h free of exposure.h, the
// exposure derives from ValueOwner and answers the four questions below:
//
//     class clsExposure : public ValueOwner {
//         int32_t ValueOwnerFirmwareMajor() const override { return ExpTavoFirmwareMajor; }
//         int32_t ValueOwnerGenerator() const override { return ExpGenerator; }
//         double ValueOwnerWfKV() const override { return wfKV; }
//         const ProgramContext* ValueOwnerContext() const override { return context; }
//         ...
//     };
//
// and decodes each Value element with
//     auto v = std::make_shared<clsValue>(); v->ParseTo(elementText, *this); v->Measured = true;
//     Values().Add(v);
// The back-reference never keeps the exposure alive: when the exposure is destroyed, its values
// (which may still sit in other lists) simply lose their owner and behave like placeholders.
#pragma once

#include "model/value_type.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct ProgramContext;

class ValueOwner {
  public:
    ValueOwner() : anchor_(std::make_shared<const ValueOwner*>(this)) {}
    // A copy is another exposure: values keep pointing at the one they were decoded into.
    ValueOwner(const ValueOwner&) : ValueOwner() {}
    ValueOwner& operator=(const ValueOwner&) { return *this; }
    virtual ~ValueOwner() { *anchor_ = nullptr; }

    virtual int32_t ValueOwnerFirmwareMajor() const = 0; // ExpTavoFirmwareMajor
    virtual int32_t ValueOwnerGenerator() const = 0;     // ExpGenerator (0 = AMX4P generator)
    virtual double ValueOwnerWfKV() const = 0;           // wfKV
    // The settings the texts are made from, read at the moment a text is made; nullptr reads as
    // the defaults (all corrections off).
    virtual const ProgramContext* ValueOwnerContext() const = 0;

  private:
    friend class clsValue;
    std::shared_ptr<const ValueOwner*> anchor_;
};

class clsValue {
  public:
    int32_t ValueType = 0;
    std::string Name;       // the Type attribute as received
    std::string prefix;     // kept, unused
    std::string Unit;       // the Unit attribute as received; the texts test this exact text
    std::string Timebase;   // kept, unused
    std::string DataFormat; // the Format attribute, stored only
    double value = 0;       // as received; corrections touch the texts only
    int32_t ValueIndex = 0; // reading position of multi-reading light records
    bool Measured = false;  // decoded from a record (false for clsValues::OfType placeholders)

    // 1 when the screen text is corrected by the program (kV factor, single-phase kV, FDD).
    int32_t ValueSource() const;
    std::string ValueStrRaw() const;
    std::string UnitStrRaw() const { return Unit; }
    static std::string TypeString(int32_t t) { return std::string(valuetype::name(t)); }
    std::string AutoScaleValue(double val) const;

    // Screen texts: number and unit (with its SI prefix) side by side.
    std::string ValueStr() const;
    std::string UnitStr() const;
    // Spreadsheet and CSV cells: number, unit and the value cell's number format ("" for none).
    std::string ValueStrXl() const;
    std::string UnitStrXl() const;
    std::string NumberFormatStrXl() const;

    // Fills the value from the text of one Value element (start tag through end tag) and links it
    // to its exposure. Never fails on damaged text; an Index beyond 32 bits raises vb::Overflow.
    void ParseTo(std::string_view s, const ValueOwner& Exposure);

    // The owning exposure; nullptr for placeholders and once the exposure is gone.
    const ValueOwner* Owner() const { return owner_ ? *owner_ : nullptr; }

  private:
    std::shared_ptr<const ValueOwner*> owner_;
};
