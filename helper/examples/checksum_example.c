/* The smallest use of libquillon: a record checksum and a float read from a byte buffer.
 * Build: cc checksum_example.c -I<repo> -L<program folder> -lquillon -Wl,-rpath,<program folder> */
#include "helper/quillon.h"

#include <stdio.h>
#include <string.h>

int main(void) {
    const char* text = "123456789";
    unsigned char buf[8] = {0};

    int32_t crc = auxCRC16((const uint8_t*)text, 0, (int32_t)strlen(text));
    auxSetFloat32(buf, 3, 1.5f); /* the caller owns buf; quillon never keeps it */
    float f = auxGetFloat32(buf, 3);

    printf("CRC16 %04X float %.1f\n", (unsigned)crc, f);
    return crc == 0x29B1 && f == 1.5f ? 0 : 1;
}
