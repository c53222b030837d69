// Line settings in termios terms: the raw 8N1 base and the Sio parameter codes.
#pragma once
#include <termios.h>

namespace quillon::sio {

// Raw bytes both ways, receiver on, modem control lines ignored for opening, 8N1 at 19200.
void makeRaw(termios& tio);
// Applies a baud code (0..9) or a plain rate; 0, or IE_BAUDRATE for a rate termios lacks.
int applyBaud(termios& tio, int baudCode);
// Applies parity, stop-bits and data-bits codes; 0 or IE_BYTESIZE / WSC_RANGE.
int applyParms(termios& tio, int parity, int stopBits, int dataBits);

} // namespace quillon::sio
