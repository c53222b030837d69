// Record layout v123 (firmware 1.23 to 4.30). Not decoded yet: such a record is marked as one
// that cannot be decoded (error type 6), so it is answered with NAK and kept, never lost.
#include "model/exposure.h"
#include "model/record.h"

void clsExposure::Parse_v123(const std::string& /*b*/, bool FromFile, bool /*CheckCRC*/) {
    LoadedFromFile = FromFile;
    setDamagedState(*this);
}
