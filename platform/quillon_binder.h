// The program's view of libquillon.so: loaded by name from the program folder, each export
// bound by name on its first call, as the program has always reached its helper library.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace quillon {

// Raised when the library or one of its exports cannot be found.
class BindError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The program folder (the executable's folder).
std::string programFolder();

// Loads the library and binds every export the program calls. Returns "" when all is there,
// else a text for the user; start-up shows it instead of failing later.
std::string checkAvailable();

// Resolves one export by name; throws BindError when it is missing.
void* bind(const char* name);

template <typename Fn> Fn* function(const char* name) { return reinterpret_cast<Fn*>(bind(name)); }

// The exports the program calls, with their C signatures.
int32_t auxCRC16(const uint8_t* buffer, int32_t start, int32_t length);
int32_t auxCRC16skipCR(const uint8_t* buffer, int32_t start, int32_t length);
float auxGetFloat32(const void* buffer, int32_t offset);
int32_t auxRshift(int32_t value, int32_t count);
int32_t auxLshift(int32_t value, int32_t count);

} // namespace quillon
