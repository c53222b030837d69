// Serial bytes from the instrument are untrusted: any stream must pass through the receive poll
// (frames, events, records) without a fault, and the poll itself may only ever answer with ACK
// or NAK: no command goes out from inside it.
#include "link/core/link_engine.h"
#include "model/context.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// An open port whose receive queue holds the fuzz input; writes are collected.
class BytesSio final : public SioApi {
  public:
    std::string in;
    std::string out;
    int32_t SioBaud(int32_t, int32_t) override { return 0; }
    int32_t SioBrkSig(int32_t, int32_t) override { return 0; }
    int32_t SioCTS(int32_t) override { return 0; }
    int32_t SioDCD(int32_t) override { return 0; }
    int32_t SioDone(int32_t) override { return 0; }
    int32_t SioDSR(int32_t) override { return 0; }
    int32_t SioDTR(int32_t, int32_t) override { return 0; }
    int32_t SioEvent(int32_t, int32_t) override { return 0; }
    int32_t SioFlow(int32_t, int32_t) override { return 0; }
    int32_t SiofOutxCtsFlow(int32_t, int32_t) override { return 0; }
    int32_t SioGetc(int32_t) override {
        if (in.empty()) return -100;
        const auto b = static_cast<uint8_t>(in.front());
        in.erase(0, 1);
        return b;
    }
    int32_t SioGets(int32_t, char* buffer, int32_t size) override {
        const size_t n = std::min(in.size(), static_cast<size_t>(size > 0 ? size : 0));
        std::memcpy(buffer, in.data(), n);
        in.erase(0, n);
        return static_cast<int32_t>(n);
    }
    int32_t SioInfo(int32_t) override { return 0; }
    int32_t SioMessage(int32_t, intptr_t, int32_t, int32_t) override { return 0; }
    int32_t SioParms(int32_t, int32_t, int32_t, int32_t) override { return 0; }
    int32_t SioPutc(int32_t, int32_t ch) override {
        out.push_back(static_cast<char>(ch));
        return 0;
    }
    int32_t SioPuts(int32_t, const char*, int32_t) override { return 0; }
    int32_t SioRead(int32_t, int32_t) override { return 0; }
    int32_t SioReset(int32_t, int32_t, int32_t) override { return 0; }
    int32_t SioRI(int32_t) override { return 0; }
    int32_t SioRTS(int32_t, int32_t) override { return 0; }
    int32_t SioRxClear(int32_t) override { return 0; }
    int32_t SioRxQue(int32_t) override { return static_cast<int32_t>(in.size()); }
    int32_t SioStatus(int32_t, int32_t) override { return 0; }
    int32_t SioTimer() override { return 0; }
    int32_t SioTxClear(int32_t) override { return 0; }
    int32_t SioTxQue(int32_t) override { return 0; }
    int32_t SioUnGetc(int32_t, int32_t) override { return 0; }
    int32_t SioWinError(char* buffer, int32_t size) override {
        if (size > 0) buffer[0] = 0;
        return 0;
    }
    int32_t SioSetInteger(int32_t, int32_t, int32_t) override { return 0; }
};

// Waits cost no time: a clock that moves by the timers' intervals.
class FakeClock final : public LinkClock {
  public:
    void pass(int ms) { t_ += std::chrono::milliseconds(ms) + std::chrono::microseconds(1); }
    std::chrono::steady_clock::time_point now() const override { return t_; }

  private:
    std::chrono::steady_clock::time_point t_{};
};

class Answering final : public LinkObserver {
  public:
    LinkEngine* engine = nullptr;
    int records = 0;
    bool ProcessIncomingExposure(const std::string& record) override {
        if (record.find("</Tavo>") == std::string::npos) __builtin_trap();
        const bool ack = (++records % 3) != 0; // now and then a NAK, so repetitions are awaited
        engine->answerRecord(ack);
        return ack;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BytesSio sio;
    sio.in.assign(reinterpret_cast<const char*>(data), size);
    ProgramContext ctx;
    FakeClock clock;
    Answering obs;
    LinkEngine engine(ctx, clock, obs, sio);
    obs.engine = &engine;
    // Started as Start does; its handshake waits for answers, so the input's frames may be taken
    // as answers too. What the handshake sent is no answer of the link's.
    const std::string all = sio.in;
    sio.in.clear();
    ctx.COM = 1;
    LinkEngine::Task<> start = engine.startOrStop(true);
    start.start();
    sio.out.clear();
    // A tick, with the turns its frame reading and record collection take.
    const auto tick = [&] {
        engine.timeSp_Timer();
        while (engine.inTick()) {
            if (engine.frameTimer.Enabled) {
                clock.pass(engine.frameTimer.Interval);
                engine.frameTimer_Timer();
            } else {
                clock.pass(engine.collectTimer.Interval);
                engine.collectTimer_Timer();
            }
        }
    };
    // Split the input into two ticks' worth, as bytes would arrive.
    sio.in = all.substr(0, all.size() / 2);
    tick();
    sio.in += all.substr(all.size() / 2);
    tick();
    for (char c : sio.out)
        if (c != 0x06 && c != 0x15) __builtin_trap();
    return 0;
}
