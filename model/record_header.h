// Header steps shared by the layouts v123, v450 and v600.
#pragma once

#include <string_view>

class clsExposure;

// TavoSerialNumber, DetectorSerialNumber, DetectorCalibrated and ExposureNumber of the root start
// tag. Each number is 0 unless numeric; a number beyond 32 bits is ignored (the field stays 0).
// The calibration date is read as an ISO date ("yyyy-mm-dd") first, whatever the user's locale,
// so day and month never swap; an unreadable date leaves the field as it was.
void readHeaderNumbers(clsExposure& e, std::string_view rootTag);

// The attribute as the user's locale reads numbers; a text that is no number leaves field alone.
void readNumber(double& field, std::string_view tag, std::string_view name);

// The record's own Error element: error type 1 for "kVp invalid", else 4 ("Unknown Error" when
// it has no Type). ErrorComment is left as it was. With withdrawMammographyKvp, "kVp invalid" on
// a mammography record is withdrawn again.
void readInstrumentError(clsExposure& e, std::string_view text, bool withdrawMammographyKvp);
