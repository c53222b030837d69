// Element loops shared by the record layouts.
#pragma once

#include <functional>
#include <string_view>

class clsExposure;
class clsValue;

// Decodes every Value element ("<Value" through the first "</Value>" at or after it, in record
// order) into the exposure's values. each runs on a decoded value before it is marked measured
// and added. A start without an end tag after it is skipped.
void decodeValueElements(clsExposure& e, std::string_view text, const std::function<void(clsValue&)>& each);
// Decodes every DataStream element into a vector of the exposure, in record order.
void decodeStreamElements(clsExposure& e, std::string_view text);
