// Record layout OLD (firmware up to 1.22 and records without a version). Not decoded yet: such a
// record is marked as one that cannot be decoded (error type 6), so it is answered with NAK and
// kept, never lost.
#include "model/exposure.h"
#include "model/record.h"

void clsExposure::Parse_OLD(const std::string& /*b*/, bool FromFile) {
    LoadedFromFile = FromFile;
    setDamagedState(*this);
}
