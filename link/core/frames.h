// Command frames on the serial line: STX, LEN, ADDR, CLASS, CODE, data, CHK. Every frame is
// answered with one ACK or NAK byte. Buffers hold a frame without its STX, counted from 1:
// element 1 LEN, 2 ADDR, 3 CLASS, 4 CODE, 5 onward data, last element CHK.
#pragma once

#include "platform/one_based.h"

#include <cstdint>
#include <span>
#include <vector>

using FrameBytes = OneBased<uint8_t>;

namespace TavoTRX {

constexpr uint8_t STX = 0x02;
constexpr uint8_t ACK = 0x06;
constexpr uint8_t NAK = 0x15;
constexpr uint8_t FrameAddress = 0x07; // sent in every frame, never looked at on receipt
constexpr uint8_t AnswerBit = 0x80;    // an answer carries its command's code with this bit set

// The receive frame buffer: 256 elements, so the longest frame that fits has LEN 254.
constexpr int32_t ReceiveBufferSize = 256;

// Stores the sum of all elements but the last, modulo 256, in the last element and returns it;
// an array of fewer than three elements gets 0 there (and nothing happens to an empty one).
uint8_t FrameChecksum(FrameBytes& b);

// True when rx holds a whole frame whose sum of elements 1..LEN+1 matches element LEN+2.
bool FrameSumIsRight(const FrameBytes& rx);

// A frame of the given class and code around data, with ADDR and CHK filled in.
FrameBytes makeFrame(uint8_t frameClass, uint8_t code, std::span<const uint8_t> data = {});

// The bytes on the wire: STX, then the buffer.
std::vector<uint8_t> wireBytes(const FrameBytes& b);

} // namespace TavoTRX
