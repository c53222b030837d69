// The exposure record: which layout decodes a record, and the error states that the frame,
// format and checksum checks give. clsExposure::Parse (record.cpp) is the way in.
#pragma once

#include <cstdint>
#include <string_view>

class clsExposure;

enum class RecordLayout { OLD, v123, v450, v600 };

// The layout of a firmware version, major and minor tested one by one (never as one number):
// -1.-1 and 1.22 are OLD, 4.30 is v123, 4.31 and 5.93 are v450, 5.94 and 6.0 are v600.
RecordLayout layoutForFirmware(int32_t major, int32_t minor);

// Error type 6 for a record that cannot be decoded (frame missing, damaged data).
void setDamagedState(clsExposure& e);
// Error type 6 for a checksum mismatch.
void setChecksumState(clsExposure& e);
// Error type 2 (format newer than known, decoded) or 3 (too new, not decoded).
void setIncompatibleState(clsExposure& e, int32_t type);

// Whether kept, cut from record by a layout (its declaration, line ends or text around its Tavo
// element dropped), decodes exactly as record does: it stands in record whole, the text before it
// holds no tag but one leading XML declaration, and the text after it no "<" or ">". Every search
// of the decoders starts at a tag, so nothing they find can lie in such text.
bool keptTextDecodesAlike(std::string_view record, std::string_view kept);
