// Steps that the two oldest record layouts (v123 and OLD) share: their GainRatio setting and
// their DataArray waveform elements.
#pragma once

#include <string>
#include <string_view>

class clsExposure;

// GainRatio="r0;r1;r2;r3": with exactly four parts, each numeric part (either decimal separator)
// becomes GainRatios(i) and GainRatios(4) is 1. Any other count of parts leaves all ratios at 0.
void readGainRatios(clsExposure& e, std::string_view gainRatio);

// Decodes every DataArray element ("<DataArray" through the first "</DataArray>" at or after it,
// in record order) into a vector of the exposure. The text is left as it is: a binary waveform is
// kept as the bytes received, which the record's checksum covers (its hexadecimal form would fail
// the checksum when the record is read back from a log).
void decodeArrayElements(clsExposure& e, std::string_view text);
