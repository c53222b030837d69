/*
 * Keeps one last error number and text for the whole serial layer behind a mutex. setLastError
 * builds the text from errno plus an optional device path, and setLastErrorText stores a ready
 * text. lastErrorText falls back to the system text for the stored number when no text was stored.
 */
#include "helper/sio_error.h"

#include <cstring>
#include <mutex>

namespace quillon::sio {

namespace {

std::mutex mutex;
int lastErr = 0;
std::string lastText;

} // namespace

std::string systemText(int err) {
    // strerrordesc_np gives null for numbers the system has no text for, unlike strerror.
    const char* text = strerrordesc_np(err);
    // An empty system text is also replaced.
    if (!text || !*text) return "Error code " + std::to_string(err);
    return text;
}

void setLastError(int err, const std::string& context) {
    std::string text = systemText(err);
    if (!context.empty()) text += " (" + context + ")";
    setLastErrorText(err, text);
}

void setLastErrorText(int err, const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex);
    lastErr = err;
    lastText = text;
}

std::string lastErrorText() {
    std::lock_guard<std::mutex> lock(mutex);
    // Before any failure the number is 0, so its system text is returned.
    return lastText.empty() ? systemText(lastErr) : lastText;
}

} // namespace quillon::sio
