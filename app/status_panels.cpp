/*
 * Builds the selected exposure's status texts from the log. exposureStatus checks the selection,
 * takes panel 2 from exposureNumberText and the date and time from stampText, and fills the number
 * box with numberBoxText.
 */
#include "app/status_panels.h"

#include "model/data.h"
#include "model/exposure.h"
#include "model/values.h"
#include "platform/numbers.h"

namespace {

// A date or time received is formatted; one read from a log file is its text, formatted when it
// reads as a date.
std::string stampText(const ExpStamp& s, std::string (*format)(vb::Date)) {
    if (const auto* d = std::get_if<vb::Date>(&s)) return format(*d);
    if (const auto* t = std::get_if<std::string>(&s)) {
        try {
            // A text that IsDate accepts but CDate cannot convert falls through to the raw text.
            if (vb::IsDate(*t)) return format(vb::CDate(*t));
        } catch (const vb::Error&) {
        }
        return *t;
    }
    return "";
}

} // namespace

std::string exposureNumberText(const clsExposure& e) {
    if (e.ExpSensor != sensor::Light) return vb::Format(e.ExpNumber, "0");
    // A light exposure shows its chosen reading's index when one is chosen, otherwise its first
    // reading's index.
    if (e.ValueIndexSelect > 0) return vb::Format(e.ValueIndexSelect, "0");
    if (e.Values().Count() > 0) return vb::Format(e.Values().Item(1)->ValueIndex, "0");
    return "";
}

std::string numberBoxText(int32_t selected, int32_t count) {
    return vb::IntText(selected) + " of " + vb::IntText(count);
}

ExposureStatus exposureStatus(const clsData& data) {
    ExposureStatus s;
    const int32_t sel = data.ExpSelected();
    // A selection of zero, a negative one or one beyond the count (an empty log included) leaves
    // bare labels, an empty number box and both arrows off.
    if (sel <= 0 || sel > data.ExpCount()) {
        s.panel2 = "Exposure number: ";
        s.panel3 = "Serial number: ";
        s.panel4 = "Exposure date: ";
        return s;
    }
    const auto e = data.Exposure(sel);
    s.panel2 = "Exposure number: " + exposureNumberText(*e);
    s.panel3 = "Serial number: " + vb::IntText(e->ExpTavoSerial) + " / " + vb::IntText(e->ExpEdSerial);
    s.panel4 = "Exposure date: " + stampText(e->ExpDate, vb::ShortDateText) + "  " +
               stampText(e->ExpTime, vb::LongTimeText);
    s.numberBox = numberBoxText(sel, data.ExpCount());
    // For example, 1 of 3 disables only back, 3 of 3 disables only forward, and 1 of 1 disables
    // both.
    s.backActive = sel != 1;
    s.forwardActive = sel != data.ExpCount();
    return s;
}
