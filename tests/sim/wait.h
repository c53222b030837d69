// Waiting for a condition in tests: check it every couple of milliseconds until a deadline.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace sim {

bool waitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Reads from a non-blocking fd until n bytes came or the timeout ran out; returns what came.
std::vector<uint8_t> readBytes(int fd, size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Writes all bytes to fd (waiting while it is full).
bool writeBytes(int fd, const std::vector<uint8_t>& bytes);

} // namespace sim
