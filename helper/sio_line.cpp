/*
 * Translates the Sio line codes into flags of a termios that the caller owns and later applies
 * with tcsetattr; nothing here touches a device. makeRaw builds the raw 8N1 base, and applyBaud
 * and applyParms change it. Every check in applyParms comes before its first change, so a rejected
 * call leaves tio as it was.
 */
#include "helper/sio_line.h"

#include "helper/sio.h"

namespace quillon::sio {

namespace {

struct Rate {
    int rate;
    speed_t speed;
};

const Rate kRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

// The classic codes 0..9.
const int kCodeRates[] = {110, 300, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

} // namespace

void makeRaw(termios& tio) {
    cfmakeraw(&tio);
    // cfmakeraw leaves these alone, so software flow control and input parity checking are cleared
    // explicitly.
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
    // Breaks are dropped from the input stream rather than delivered as bytes.
    tio.c_iflag |= IGNBRK;
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    // CLOCAL ignores the modem control lines and CREAD turns the receiver on.
    tio.c_cflag |= CS8 | CREAD | CLOCAL;
    // One byte makes a read complete; with O_NONBLOCK an empty line then reads as EAGAIN and a
    // read of 0 only means the line is gone.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, B19200);
    cfsetospeed(&tio, B19200);
}

int applyBaud(termios& tio, int baudCode) {
    int rate = baudCode;
    // Codes 0..9 pick a classic rate, e.g. 5 gives 9600; any other value, negative ones included,
    // is looked up as a rate, so 250000 gives IE_BAUDRATE.
    if (baudCode >= 0 && baudCode <= 9) rate = kCodeRates[baudCode];
    for (const Rate& r : kRates) {
        if (r.rate == rate) {
            cfsetispeed(&tio, r.speed);
            cfsetospeed(&tio, r.speed);
            return 0;
        }
    }
    return IE_BAUDRATE;
}

int applyParms(termios& tio, int parity, int stopBits, int dataBits) {
    static const tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    // Data bits are checked first, so 4 data bits give IE_BYTESIZE even with a bad parity code.
    if (dataBits < 5 || dataBits > 8) return IE_BYTESIZE;
    if (parity < NoParity || parity > SpaceParity || stopBits < OneStopBit || stopBits > TwoStopBits)
        return WSC_RANGE;
    // Code 1 with 7 data bits gives WSC_RANGE.
    if (stopBits == OneAndHalfStopBits && dataBits != 5) return WSC_RANGE;
    // Old size, parity and stop settings are cleared before the new ones are set; CRTSCTS is left
    // as it was.
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    // dataBits - 5 maps 5..8 onto CS5..CS8.
    tio.c_cflag |= kSizes[dataBits - 5];
    // 1.5 stop bits is what a UART sends for "two" with 5 data bits.
    if (stopBits != OneStopBit) tio.c_cflag |= CSTOPB;
    switch (parity) {
    case OddParity:
        tio.c_cflag |= PARENB | PARODD;
        break;
    case EvenParity:
        tio.c_cflag |= PARENB;
        break;
    case MarkParity:
        // With CMSPAR the parity bit is fixed: set when PARODD is on (mark), clear when it is off
        // (space).
        tio.c_cflag |= PARENB | CMSPAR | PARODD;
        break;
    case SpaceParity:
        tio.c_cflag |= PARENB | CMSPAR;
        break;
    default:
        break;
    }
    return 0;
}

} // namespace quillon::sio
