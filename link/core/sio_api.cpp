/*
 * Binds the SioApi table to quillon's exported functions through one shared object. Each method
 * forwards to its quillon counterpart inside guarded, which turns a failure to bind that function
 * into SioSystemError and stores the reason. SioWinError then hands that reason out once, in place
 * of the system's text. Only bind failures are caught, so any other exception from a call passes
 * through to the caller.
 */
#include "link/core/sio_api.h"

#include "platform/quillon_binder.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

class QuillonSio final : public SioApi {
  public:
    int32_t SioBaud(int32_t port, int32_t baudCode) override {
        return guarded([&] { return quillon::SioBaud(port, baudCode); });
    }
    int32_t SioBrkSig(int32_t port, int32_t cmd) override {
        return guarded([&] { return quillon::SioBrkSig(port, cmd); });
    }
    int32_t SioCTS(int32_t port) override {
        return guarded([&] { return quillon::SioCTS(port); });
    }
    int32_t SioDCD(int32_t port) override {
        return guarded([&] { return quillon::SioDCD(port); });
    }
    int32_t SioDone(int32_t port) override {
        return guarded([&] { return quillon::SioDone(port); });
    }
    int32_t SioDSR(int32_t port) override {
        return guarded([&] { return quillon::SioDSR(port); });
    }
    int32_t SioDTR(int32_t port, int32_t cmd) override {
        return guarded([&] { return quillon::SioDTR(port, cmd); });
    }
    int32_t SioEvent(int32_t port, int32_t mask) override {
        return guarded([&] { return quillon::SioEvent(port, mask); });
    }
    int32_t SioFlow(int32_t port, int32_t code) override {
        return guarded([&] { return quillon::SioFlow(port, code); });
    }
    int32_t SiofOutxCtsFlow(int32_t port, int32_t flag) override {
        return guarded([&] { return quillon::SiofOutxCtsFlow(port, flag); });
    }
    int32_t SioGetc(int32_t port) override {
        return guarded([&] { return quillon::SioGetc(port); });
    }
    int32_t SioGets(int32_t port, char* buffer, int32_t size) override {
        return guarded([&] { return quillon::SioGets(port, buffer, size); });
    }
    int32_t SioInfo(int32_t cmd) override {
        return guarded([&] { return quillon::SioInfo(cmd); });
    }
    int32_t SioMessage(int32_t port, intptr_t handle, int32_t msgCode, int32_t eventMask) override {
        return guarded([&] { return quillon::SioMessage(port, handle, msgCode, eventMask); });
    }
    int32_t SioParms(int32_t port, int32_t parity, int32_t stopBits, int32_t dataBits) override {
        return guarded([&] { return quillon::SioParms(port, parity, stopBits, dataBits); });
    }
    int32_t SioPutc(int32_t port, int32_t ch) override {
        return guarded([&] { return quillon::SioPutc(port, ch); });
    }
    int32_t SioPuts(int32_t port, const char* buffer, int32_t size) override {
        return guarded([&] { return quillon::SioPuts(port, buffer, size); });
    }
    int32_t SioRead(int32_t port, int32_t reg) override {
        return guarded([&] { return quillon::SioRead(port, reg); });
    }
    int32_t SioReset(int32_t port, int32_t rxQueSize, int32_t txQueSize) override {
        return guarded([&] { return quillon::SioReset(port, rxQueSize, txQueSize); });
    }
    int32_t SioRI(int32_t port) override {
        return guarded([&] { return quillon::SioRI(port); });
    }
    int32_t SioRTS(int32_t port, int32_t cmd) override {
        return guarded([&] { return quillon::SioRTS(port, cmd); });
    }
    int32_t SioRxClear(int32_t port) override {
        return guarded([&] { return quillon::SioRxClear(port); });
    }
    int32_t SioRxQue(int32_t port) override {
        return guarded([&] { return quillon::SioRxQue(port); });
    }
    int32_t SioStatus(int32_t port, int32_t mask) override {
        return guarded([&] { return quillon::SioStatus(port, mask); });
    }
    int32_t SioTimer() override {
        return guarded([&] { return quillon::SioTimer(); });
    }
    int32_t SioTxClear(int32_t port) override {
        return guarded([&] { return quillon::SioTxClear(port); });
    }
    int32_t SioTxQue(int32_t port) override {
        return guarded([&] { return quillon::SioTxQue(port); });
    }
    int32_t SioUnGetc(int32_t port, int32_t ch) override {
        return guarded([&] { return quillon::SioUnGetc(port, ch); });
    }
    int32_t SioWinError(char* buffer, int32_t size) override {
        if (bindFailure_.empty()) {
            // The error query can itself fail to bind; the reason it has just stored is then
            // reported instead.
            const int32_t r = guarded([&] { return quillon::SioWinError(buffer, size); });
            if (bindFailure_.empty()) return r;
        }
        // The last failure was ours, not the system's: its reason is the text to show.
        const std::string text = std::move(bindFailure_);
        // A moved-from string is valid but in an unspecified state, so clearing it makes sure the
        // next call asks quillon again.
        bindFailure_.clear();
        // With no usable buffer the reason is still used up, and 0 is returned.
        if (!buffer || size <= 0) return 0;
        // One byte is kept for the terminator: the text "abcdef" with size 4 copies "abc", writes
        // the null at buffer[3] and returns 3.
        const auto n = static_cast<int32_t>(std::min<size_t>(text.size(), static_cast<size_t>(size - 1)));
        std::memcpy(buffer, text.data(), static_cast<size_t>(n));
        buffer[n] = '\0';
        return n;
    }
    int32_t SioSetInteger(int32_t port, int32_t parmName, int32_t parmValue) override {
        return guarded([&] { return quillon::SioSetInteger(port, parmName, parmValue); });
    }

  private:
    // The lambda captures the call's arguments by reference, which holds because it runs before
    // guarded returns.
    template <typename Call> int32_t guarded(Call call) {
        try {
            return call();
        } catch (const quillon::BindError& e) {
            bindFailure_ = e.what();
            return SioSystemError;
        }
    }

    std::string bindFailure_;
};

} // namespace

SioApi& quillonSio() {
    // A function-local static built on the first call; every caller shares it, along with its
    // stored bind reason.
    static QuillonSio sio;
    return sio;
}
