/*
 * Pure decisions with no widgets or log: the caller passes the selection and the count and applies
 * whatever comes back.
 */
#include "app/navigation.h"

#include "platform/numbers.h"

int32_t typedExposure(const std::string& text, int32_t selected, int32_t count) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return selected;
    std::string t = text.substr(first, text.find_last_not_of(' ') - first + 1);
    // Only the first word counts: " 7 of 12 " trims to "7 of 12" and keeps "7", which with 12
    // exposures gives 7.
    t = t.substr(0, t.find(' '));
    if (!vb::IsNumeric(t)) return selected;
    try {
        const int32_t n = vb::CLng(t);
        return n >= 1 && n <= count ? n : selected;
    } catch (const vb::Error&) {
        return selected; // beyond 32 bits: no exposure has that number
    }
}

int32_t backArrowTarget(int32_t selected, int32_t count, double x, double w) {
    if (count < 1) return selected;
    // The exact middle counts as the outer half for both arrows: with w 50, x 25 jumps to the end.
    if (x <= w / 2) return 1;
    return selected >= 2 ? selected - 1 : selected;
}

int32_t forwardArrowTarget(int32_t selected, int32_t count, double x, double w) {
    if (count < 1) return selected;
    if (x >= w / 2) return count;
    return selected < count ? selected + 1 : selected;
}

int32_t keyTarget(int32_t KeyAscii, int32_t selected, int32_t count) {
    if (KeyAscii == 43 && selected < count) return selected + 1;
    if (KeyAscii == 45 && selected > 1) return selected - 1;
    return selected;
}
