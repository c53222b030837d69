// The command set the program sends, and the parsers of the instrument's answers.
#pragma once

#include "link/core/frames.h"

#include <array>
#include <cstdint>

using SensorIdList = OneBased<int32_t>;

namespace TavoTRX {

// Frame classes and codes of the commands; answers carry code | AnswerBit.
namespace cmd {
constexpr uint8_t ClassMain = 0x10;
constexpr uint8_t ClassSensor = 0x11;
constexpr uint8_t GetModeBits = 0x6B;   // class 0x10
constexpr uint8_t SetModeBits = 0x2B;   // class 0x10
constexpr uint8_t GetSensorList = 0x6D; // class 0x10
constexpr uint8_t GetSensor = 0x6D;     // class 0x11
constexpr uint8_t SelectSensor = 0x2D;  // class 0x11
constexpr uint8_t GetConfig = 0x6A;     // class 0x10
constexpr uint8_t GetDoseUnit = 0x6C;   // class 0x10
constexpr uint8_t SetConfig = 0x2A;     // class 0x10
} // namespace cmd

// Unasked event frames of the instrument (code without AnswerBit).
namespace evt {
constexpr uint8_t ModeChange = 0x2D; // class 0x10, data byte 1
constexpr uint8_t ModeState = 0x23;  // class 0x10, data byte 1
constexpr uint8_t LiveValue = 0x21;  // class 0x11, 18 data bytes
constexpr uint8_t DelayEnd = 0x23;   // class 0x11
constexpr uint8_t Sensor = 0x2D;     // class 0x11, sensor id most significant first
} // namespace evt

// The instrument's configuration record, as the configuration object writes it into a frame.
using ConfigBytes = std::array<uint8_t, 13>;

FrameBytes FrameGetModeBits();
FrameBytes FrameSetModeBits(int32_t value); // value least significant byte first
FrameBytes FrameGetSensorList();
FrameBytes FrameGetSensor();
FrameBytes FrameSelectSensor(int32_t id); // id most significant byte first
FrameBytes FrameGetConfig();
FrameBytes FrameGetDoseUnit();
FrameBytes FrameSetConfig(const ConfigBytes& config); // the record, then two bytes 0

// Data bytes 1-4 (elements 5-8) as a 32-bit id, most significant first; 0 when rx is shorter.
int32_t ParseLong(const FrameBytes& rx);

// The ids of a sensor-list answer into list, returning their number; on an empty or short
// answer list becomes the single id -1 and the result is 0.
int32_t ParseLongList(SensorIdList& list, const FrameBytes& rx);

} // namespace TavoTRX
