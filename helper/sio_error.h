// The serial layer's last system failure, shared by all ports (SioWinError takes no port).
#pragma once
#include <string>

namespace quillon::sio {

// Records errno value err; context (a device path) is added to the text when given.
void setLastError(int err, const std::string& context = {});
// Records a failure that has its own text rather than a system one.
void setLastErrorText(int err, const std::string& text);
// The text SioWinError hands out: never empty.
std::string lastErrorText();
// The system's text for errno value err, or "Error code N" when it has none.
std::string systemText(int err);

} // namespace quillon::sio
