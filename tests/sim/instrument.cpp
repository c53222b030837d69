/*
 * Simulates an instrument on the far end of a pseudo-terminal, on a thread of its own. Test-side
 * calls queue outgoing entries (frames, raw bytes, records in chunks) under mutex_ and wake the
 * thread through an eventfd. run() writes each entry once it is due, splits what the program sends
 * into frames, pairs each ACK/NAK with the oldest reply it awaits, and answers commands by
 * answerData as changed by the fault rules. Waiters block on changed_, which the thread signals
 * after each write and each batch of bytes read. start must come before anything that touches the
 * pty, and stop (also run by the destructor) restores the ports.ini entry.
 */
#include "sim/instrument.h"

#include "sim/data_folder.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace sim {

using namespace TavoTRX;

namespace {

// Measured from the STX; once it runs out, run() drops the partial frame, counts it bad and queues
// a NAK.
constexpr milliseconds kFrameTimeout{500}; // an unfinished command frame is given up (and NAKed)

// Two upper-case hex digits, e.g. 0x1A gives "1A"; used in reply labels and messages.
std::string hex2(uint8_t b) {
    char s[3];
    std::snprintf(s, sizeof s, "%02X", b);
    return s;
}

// Four bytes, most significant first: 0x01020304 gives 01 02 03 04, and negative values go out in
// two's complement.
void putMsbFirst(std::vector<uint8_t>& out, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int shift : {24, 16, 8, 0})
        out.push_back(static_cast<uint8_t>((u >> shift) & 0xFF));
}

// The float's bit pattern, least significant byte first: 1.0f (0x3F800000) gives 00 00 80 3F.
void putFloatLsbFirst(std::vector<uint8_t>& out, float f) {
    const auto u = std::bit_cast<uint32_t>(f);
    for (int shift : {0, 8, 16, 24})
        out.push_back(static_cast<uint8_t>((u >> shift) & 0xFF));
}

// A zero delay makes the entry due as soon as the previous write is done; a non-null reply means
// an ACK or NAK is awaited once it is written.
Instrument::Out outgoing(std::vector<uint8_t> bytes, milliseconds delay = {},
                         std::shared_ptr<Instrument::Pending> reply = nullptr) {
    Instrument::Out out;
    out.bytes = std::move(bytes);
    out.delay = delay;
    out.reply = std::move(reply);
    return out;
}

// With an empty record, a NAK to this entry is only logged, never answered by a resend.
std::shared_ptr<Instrument::Pending> expecting(std::string what) {
    auto p = std::make_shared<Instrument::Pending>();
    p->what = std::move(what);
    return p;
}

long long msSince(Clock::time_point t) {
    return std::chrono::duration_cast<milliseconds>(Clock::now() - t).count();
}

std::vector<uint8_t> bytesOf(const std::vector<Instrument::Received>& received) {
    std::vector<uint8_t> bytes;
    bytes.reserve(received.size());
    for (const Instrument::Received& r : received)
        bytes.push_back(r.byte);
    return bytes;
}

} // namespace

Instrument::Instrument() : Instrument(Options{}) {}

Instrument::Instrument(Options options) : options_(std::move(options)) {}

Instrument::~Instrument() {
    stop();
}

void Instrument::start() {
    // A second start while the thread runs does nothing.
    if (thread_.joinable()) return;
    pty_ = std::make_unique<PtyPair>();
    // The old entry is kept so that stop can put it back.
    if (!options_.dataFolder.empty())
        mappedBefore_ = writePortsMapping(options_.dataFolder, options_.com, pty_->slavePath());
    // Non-blocking, so neither wake's write nor run's read of the counter can stall.
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) throw std::runtime_error("eventfd failed");
    // A previous stop left this true; it must be cleared before the new thread first checks it.
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
}

void Instrument::stop() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lk(mutex_);
        // Set under the lock so that run sees it at its next check; wake then cuts short the poll
        // it may be sleeping in.
        stopping_ = true;
    }
    wake();
    thread_.join();
    // Closed only after the join, when no poll uses it; -1 turns later wake calls into no-ops.
    close(wakeFd_);
    wakeFd_ = -1;
    // The entry goes back to what it was, unless someone has mapped the number anew meanwhile.
    if (!options_.dataFolder.empty()) {
        // Puts the old value back and learns what stood there. If that is not our slave path,
        // someone remapped the number meanwhile and their value goes back in: before "/dev/ttyS0",
        // ours "/dev/pts/3", theirs "/dev/pts/9" ends with "/dev/pts/9".
        const std::string now = writePortsMapping(options_.dataFolder, options_.com, mappedBefore_);
        if (now != pty_->slavePath()) writePortsMapping(options_.dataFolder, options_.com, now);
    }
    pty_.reset();
}

// pty_ is set only from start until stop, so these three need a running instrument.
const std::string& Instrument::slavePath() const {
    return pty_->slavePath();
}
int Instrument::masterFd() const {
    return pty_->masterFd();
}
int Instrument::slaveFd() const {
    return pty_->slaveFd();
}

// Rules are tried in the order they were added (see takeFault); a negative frameClass or code
// matches any, and times of zero or below never runs out.
void Instrument::setFault(Fault fault, int times, int frameClass, int code) {
    std::lock_guard lk(mutex_);
    rules_.push_back({fault, times, frameClass, code});
}

void Instrument::clearFaults() {
    std::lock_guard lk(mutex_);
    rules_.clear();
}

// Options are locked because the thread reads and changes them in answerData while answering.
uint8_t Instrument::modeByte() const {
    std::lock_guard lk(mutex_);
    return options_.modeByte;
}
void Instrument::setModeByte(uint8_t mode) {
    std::lock_guard lk(mutex_);
    options_.modeByte = mode;
}
std::vector<int32_t> Instrument::sensors() const {
    std::lock_guard lk(mutex_);
    return options_.sensors;
}
void Instrument::setSensors(std::vector<int32_t> ids) {
    std::lock_guard lk(mutex_);
    options_.sensors = std::move(ids);
}
int32_t Instrument::currentSensor() const {
    std::lock_guard lk(mutex_);
    return options_.currentSensor;
}
void Instrument::setCurrentSensor(int32_t id) {
    std::lock_guard lk(mutex_);
    options_.currentSensor = id;
}
ConfigBytes Instrument::config() const {
    std::lock_guard lk(mutex_);
    return options_.config;
}
void Instrument::setConfig(const ConfigBytes& config) {
    std::lock_guard lk(mutex_);
    options_.config = config;
}
void Instrument::setDoseUnitByte(uint8_t value) {
    std::lock_guard lk(mutex_);
    options_.doseUnitByte = value;
}

// Queued under the lock, woken after it; the event awaits an ACK labelled "event XX YY".
void Instrument::sendFrame(uint8_t frameClass, uint8_t code, const std::vector<uint8_t>& data,
                           milliseconds delay) {
    {
        std::lock_guard lk(mutex_);
        enqueue(outgoing(wireBytes(makeFrame(frameClass, code, data)), delay,
                         expecting("event " + hex2(frameClass) + " " + hex2(code))));
    }
    wake();
}

// The id goes out as four bytes, most significant first.
void Instrument::sendSensorEvent(int32_t id) {
    std::vector<uint8_t> data;
    putMsbFirst(data, id);
    sendFrame(0x11, evt::Sensor, data);
}

std::vector<uint8_t> Instrument::liveValueData(const LiveValue& v) {
    // Six header bytes, then the three floats of four bytes each: 18 data bytes in all.
    std::vector<uint8_t> data = {v.kind, v.typeByte, 0, v.unit, v.time, 0};
    putFloatLsbFirst(data, v.a);
    putFloatLsbFirst(data, v.b);
    putFloatLsbFirst(data, v.c);
    return data;
}

void Instrument::sendLiveValue(const LiveValue& v) {
    sendFrame(0x11, evt::LiveValue, liveValueData(v));
}

void Instrument::sendRaw(const std::vector<uint8_t>& bytes, milliseconds delay) {
    {
        std::lock_guard lk(mutex_);
        // Raw bytes await no reply, so an ACK or NAK the program sends for them is paired with
        // whatever else waits, or logged as "unexpected".
        enqueue(outgoing(bytes, delay));
    }
    wake();
}

void Instrument::sendRecord(const std::string& bytes, size_t chunkSize, milliseconds gap) {
    queueRecord(bytes, {}, chunkSize, gap, false);
}

std::string Instrument::recordLabel(const std::string& bytes, const std::string& name) {
    if (isLightRecord(bytes)) return {};
    // Light records get no label and leave the count alone; the others are numbered from 1 in send
    // order, e.g. "record 2 (a.xml)".
    return "record " + std::to_string(++recordsSent_) + (name.empty() ? "" : " (" + name + ")");
}

void Instrument::sendRecordFile(const std::string& path, size_t chunkSize, milliseconds gap) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    // The name is what follows the last '/'; with no slash npos + 1 wraps to 0 and the whole path
    // is taken.
    queueRecord(bytes, path.substr(path.find_last_of('/') + 1), chunkSize, gap, false);
}

void Instrument::sendRecordAfterAnswer(const std::string& bytes, milliseconds delay) {
    // A chunk size of 0 sends the record in one piece, delay counted from the program's last
    // reply.
    queueRecord(bytes, {}, 0, delay, true);
}

void Instrument::queueRecord(const std::string& bytes, const std::string& name, size_t chunkSize,
                             milliseconds gap, bool afterAnswer) {
    {
        std::lock_guard lk(mutex_);
        // recordLabel runs under the lock because it bumps recordsSent_.
        enqueueRecord(bytes, chunkSize, gap, options_.recordRetries, recordLabel(bytes, name), afterAnswer);
    }
    wake();
}

// Only the opening tag of the <Tavo element counts, up to its first '>': Sensor="Light" elsewhere
// in the record does not make it light.
bool Instrument::isLightRecord(const std::string& bytes) {
    const size_t root = bytes.find("<Tavo ");
    if (root == std::string::npos) return false;
    const size_t end = bytes.find('>', root);
    return bytes.substr(root, end == std::string::npos ? std::string::npos : end - root)
               .find("Sensor=\"Light\"") != std::string::npos;
}

bool Instrument::waitUntilSent(milliseconds timeout) {
    std::unique_lock lk(mutex_);
    // True once the queue is empty, meaning everything was written to the master, not that the
    // program has read it.
    return changed_.wait_for(lk, timeout, [this] { return out_.empty(); });
}

std::vector<Instrument::Received> Instrument::received() const {
    std::lock_guard lk(mutex_);
    return received_;
}

std::vector<Clock::time_point> Instrument::recordsWritten() const {
    std::lock_guard lk(mutex_);
    return recordsWritten_;
}

std::vector<uint8_t> Instrument::receivedBytes() const {
    std::lock_guard lk(mutex_);
    return bytesOf(received_);
}

// Queued output, awaited replies, fault rules and recordsWritten_ are left as they are.
void Instrument::clearReceived() {
    std::lock_guard lk(mutex_);
    received_.clear();
    commands_.clear();
    replies_.clear();
    badFrames_ = 0;
    commandsInsideExchanges_ = 0;
    insideExchangesText_.clear();
}

bool Instrument::waitForBytes(const std::function<bool(const std::vector<uint8_t>&)>& pred,
                              milliseconds timeout) {
    std::unique_lock lk(mutex_);
    // pred runs with mutex_ held, on a fresh copy of the bytes each time changed_ fires.
    return changed_.wait_for(lk, timeout, [&] { return pred(bytesOf(received_)); });
}

std::vector<FrameBytes> Instrument::commands() const {
    std::lock_guard lk(mutex_);
    return commands_;
}

bool Instrument::waitForCommands(size_t count, milliseconds timeout) {
    std::unique_lock lk(mutex_);
    return changed_.wait_for(lk, timeout, [&] { return commands_.size() >= count; });
}

std::vector<Instrument::Reply> Instrument::replies() const {
    std::lock_guard lk(mutex_);
    return replies_;
}

bool Instrument::waitForReplies(size_t count, milliseconds timeout) {
    std::unique_lock lk(mutex_);
    return changed_.wait_for(lk, timeout, [&] { return replies_.size() >= count; });
}

int Instrument::badFrames() const {
    std::lock_guard lk(mutex_);
    return badFrames_;
}

int Instrument::commandsInsideExchanges() const {
    std::lock_guard lk(mutex_);
    return commandsInsideExchanges_;
}

std::string Instrument::insideExchangesText() const {
    std::lock_guard lk(mutex_);
    return insideExchangesText_;
}

// --- the instrument's thread (everything below runs with mutex_ held unless noted) ---

void Instrument::wake() {
    if (wakeFd_ >= 0) {
        // Each write adds 1 to the counter, so several wakes before a poll come out as one wakeup.
        const uint64_t one = 1;
        (void)!write(wakeFd_, &one, sizeof one);
    }
}

void Instrument::enqueue(Out out) {
    // The time an entry was queued is the earliest its delay can count from (see frontDue).
    out.asked = Clock::now();
    out_.push_back(std::move(out));
}

void Instrument::enqueueRecord(const std::string& bytes, size_t chunkSize, milliseconds gap, int retriesLeft,
                               const std::string& label, bool afterAnswer) {
    // Ten bytes with chunk 4 give pieces of 4, 4 and 2; an empty record queues nothing at all.
    const size_t step = chunkSize == 0 ? std::max<size_t>(bytes.size(), 1) : chunkSize;
    std::shared_ptr<Pending> reply;
    if (!isLightRecord(bytes)) // a light record gets no answer
        reply = std::make_shared<Pending>(Pending{"record", label, bytes, chunkSize, gap, retriesLeft});
    for (size_t at = 0; at < bytes.size(); at += step) {
        const size_t n = std::min(step, bytes.size() - at);
        Out out = outgoing(std::vector<uint8_t>(bytes.begin() + static_cast<long>(at),
                                                bytes.begin() + static_cast<long>(at + n)),
                           at == 0 && !afterAnswer ? milliseconds{} : gap);
        out.afterAnswer = at == 0 && afterAnswer;
        // Only the last piece carries the reply, so the ACK is awaited once the whole record is
        // written.
        if (at + n >= bytes.size()) out.reply = reply;
        enqueue(std::move(out));
    }
}

bool Instrument::frontDue(Clock::time_point& due) {
    Out& o = out_.front();
    if (!frontActive_) {
        // An entry that waits for an answer stays back, with no due time yet, while any reply is
        // still awaited.
        if (o.afterAnswer && !awaiting_.empty()) return false;
        // Fixed once, when the entry reaches the front, and kept through partial writes: queued at
        // 100 ms, last write done at 250 ms, delay 50 ms gives 300 ms.
        o.due = std::max(o.afterAnswer ? lastReply_ : lastWriteDone_, o.asked) + o.delay;
        frontActive_ = true;
    }
    due = o.due;
    return true;
}

bool Instrument::portClosedByProgram() {
    // The program holds the port in exclusive mode while it is open. Once it has had it, a
    // port without that mode is closed: what is sent now is thrown away when it opens the port
    // again, and nobody answers it.
    int exclusive = 0;
    // A failing ioctl counts as the port being open.
    if (ioctl(pty_->slaveFd(), TIOCGEXCL, &exclusive) != 0) return false;
    // Once seen in exclusive mode, the port counts as the program's for good.
    if (exclusive != 0) programHadPort_ = true;
    return programHadPort_ && exclusive == 0;
}

// Writes everything that is due, as far as the line takes it.
void Instrument::writeDue(Clock::time_point now) {
    while (!out_.empty()) {
        Out& o = out_.front();
        Clock::time_point due;
        if (!frontDue(due) || due > now) return;
        while (o.written < o.bytes.size()) {
            // Written from o.written on, so a partial write resumes where it stopped at the next
            // call.
            const ssize_t n = write(pty_->masterFd(), o.bytes.data() + o.written, o.bytes.size() - o.written);
            if (n > 0)
                o.written += static_cast<size_t>(n);
            else if (n < 0 && errno == EINTR)
                continue;
            else
                return; // full: the program has not read yet; go on when the line takes more
        }
        // Bytes sent to a closed port are thrown away, so no reply is awaited for them.
        if (o.reply && !portClosedByProgram()) awaiting_.push_back(o.reply);
        // The time the last byte went out; the next entry's delay counts from it.
        lastWriteDone_ = Clock::now();
        // One time per record with a reply, taken when its last piece is written; light records
        // are never listed.
        if (o.reply && o.reply->what == "record") recordsWritten_.push_back(lastWriteDone_);
        out_.pop_front();
        // Cleared so that the next front entry gets its own due time.
        frontActive_ = false;
        changed_.notify_all();
    }
}

void Instrument::run() {
    std::vector<uint8_t> buf(4096);
    for (;;) {
        std::unique_lock lk(mutex_);
        if (stopping_) return;
        auto now = Clock::now();
        writeDue(now);
        // Checked before sleeping; the NAK is queued and the loop starts over, so it is written on
        // the next pass.
        if (inFrame_ && now - frameStart_ >= kFrameTimeout) {
            inFrame_ = false;
            frame_.clear();
            ++badFrames_;
            enqueue(outgoing({NAK}));
            changed_.notify_all();
            continue;
        }
        // The sleep is capped, so an entry held back in frontDue is checked again at least this
        // often.
        auto wait = milliseconds(100);
        bool wantOut = false;
        Clock::time_point due;
        if (!out_.empty() && frontDue(due)) {
            if (due <= now)
                wantOut = true;
            else
                wait = std::min(wait, std::chrono::ceil<milliseconds>(due - now));
        }
        if (inFrame_)
            wait = std::min(wait, std::chrono::ceil<milliseconds>(frameStart_ + kFrameTimeout - now));
        const int master = pty_->masterFd();
        // Unlocked for the poll so that test-side calls can queue entries meanwhile.
        lk.unlock();

        pollfd fds[2] = {{master, static_cast<short>(POLLIN | (wantOut ? POLLOUT : 0)), 0},
                         {wakeFd_, POLLIN, 0}};
        // At least 1 ms: wait can reach zero or less once the frame timeout has just passed.
        const int timeoutMs = static_cast<int>(std::max<int64_t>(wait.count(), 1));
        if (poll(fds, 2, timeoutMs) < 0) continue;
        if (fds[1].revents & POLLIN) {
            uint64_t v;
            (void)!read(wakeFd_, &v, sizeof v);
        }
        if (fds[0].revents & POLLIN) {
            const ssize_t n = read(master, buf.data(), buf.size());
            if (n > 0) {
                lk.lock();
                now = Clock::now();
                // A whole read is handled under one lock and one timestamp.
                for (ssize_t i = 0; i < n; ++i)
                    onByte(buf[static_cast<size_t>(i)], now);
                changed_.notify_all();
            }
        } else if (fds[0].revents & (POLLHUP | POLLERR)) {
            // Sleeps on the eventfd alone, so stop can still cut the pause short.
            poll(fds + 1, 1, 10); // nobody on the slave end: do not spin
        }
    }
}

void Instrument::onByte(uint8_t b, Clock::time_point now) {
    // Every byte is logged, whether inside a frame or not.
    received_.push_back({now, b});
    if (inFrame_) {
        frame_.push_back(b);
        // frame_ holds the bytes after STX, the first of them a count: the frame is whole at count
        // + 2 bytes, e.g. 5 bytes for a count of 3.
        if (frame_.size() == static_cast<size_t>(frame_.front()) + 2) {
            const FrameBytes f(std::move(frame_));
            frame_.clear();
            inFrame_ = false;
            // A frame whose f(1) is below 3 or whose sum is wrong is counted bad and NAKed instead
            // of answered.
            if (f(1) >= 3 && FrameSumIsRight(f)) {
                onCommand(f);
            } else {
                ++badFrames_;
                enqueue(outgoing({NAK}));
            }
        }
        // Bytes inside a frame are never taken as ACK, NAK or STX.
        return;
    }
    if (b == STX) {
        inFrame_ = true;
        frame_.clear();
        frameStart_ = now;
    } else if (b == ACK || b == NAK) {
        std::shared_ptr<Pending> p;
        // Replies pair with awaited entries strictly in order; with none awaited the reply is
        // logged as "unexpected".
        if (!awaiting_.empty()) {
            p = awaiting_.front();
            awaiting_.pop_front();
        }
        replies_.push_back({p ? p->what : "unexpected", b, p ? p->label : std::string()});
        lastReply_ = now;
        // A NAKed record with retries left is queued whole again under the same label, without
        // waiting for an answer: recordRetries 2 allows two resends.
        if (p && b == NAK && !p->record.empty() && p->retriesLeft > 0)
            enqueueRecord(p->record, p->chunkSize, p->gap, p->retriesLeft - 1, p->label); // the same again
    }
}

Fault Instrument::takeFault(uint8_t frameClass, uint8_t code) {
    // The first rule that matches wins; later matching rules wait until it is used up.
    for (auto it = rules_.begin(); it != rules_.end(); ++it) {
        if ((it->frameClass >= 0 && it->frameClass != frameClass) || (it->code >= 0 && it->code != code))
            continue;
        const Fault f = it->fault;
        // A positive count is used up and erased at zero; the iterator is not used after the
        // erase.
        if (it->times > 0 && --it->times == 0) rules_.erase(it);
        return f;
    }
    return Fault::None;
}

// known is set false for commands not handled here, which then get only their ACK.
std::vector<uint8_t> Instrument::answerData(const FrameBytes& f, bool& known) {
    const uint8_t cls = f(3), code = f(4);
    const int32_t dataCount = f(1) - 3;
    // Data bytes are counted from 1; asking past the frame's data gives 0, so short commands read
    // zeros.
    const auto data = [&](int32_t k) { return k <= dataCount ? f(4 + k) : uint8_t{0}; };
    const std::vector<uint8_t> accepted = {1, 0};
    known = true;
    std::vector<uint8_t> out;
    if (cls == cmd::ClassMain && code == cmd::GetModeBits) return {options_.modeByte};
    if (cls == cmd::ClassMain && code == cmd::SetModeBits) {
        options_.modeByte = data(1); // least significant byte first: the mode byte
        return accepted;
    }
    if (cls == cmd::ClassMain && code == cmd::GetSensorList) {
        for (int32_t id : options_.sensors)
            putMsbFirst(out, id);
        return out;
    }
    if (cls == cmd::ClassSensor && code == cmd::GetSensor) {
        putMsbFirst(out, options_.currentSensor);
        return out;
    }
    if (cls == cmd::ClassSensor && code == cmd::SelectSensor) {
        options_.currentSensor = static_cast<int32_t>((uint32_t{data(1)} << 24) | (uint32_t{data(2)} << 16) |
                                                      (uint32_t{data(3)} << 8) | data(4));
        return accepted;
    }
    if (cls == cmd::ClassMain && code == cmd::GetConfig)
        return std::vector<uint8_t>(options_.config.begin(), options_.config.end());
    if (cls == cmd::ClassMain && code == cmd::GetDoseUnit) return {0, 0, 0, 0, options_.doseUnitByte};
    if (cls == cmd::ClassMain && code == cmd::SetConfig) {
        // A short SetConfig fills the remaining config bytes with zeros.
        for (size_t i = 0; i < options_.config.size(); ++i)
            options_.config[i] = data(static_cast<int32_t>(i) + 1);
        return accepted;
    }
    known = false;
    return {};
}

void Instrument::onCommand(const FrameBytes& f) {
    const auto isAnswer = [](const std::shared_ptr<Pending>& p) {
        // A prefix test: true for "answer …" labels only.
        return p && p->what.rfind("answer", 0) == 0;
    };
    const auto sending =
        std::find_if(out_.begin(), out_.end(), [&](const Out& o) { return isAnswer(o.reply); });
    const auto unacknowledged = std::find_if(awaiting_.begin(), awaiting_.end(), isAnswer);
    // Counts a command that arrives while an answer is still queued or written but not yet ACKed,
    // and notes which one with the times since the last write and the last reply.
    if (sending != out_.end() || unacknowledged != awaiting_.end()) {
        ++commandsInsideExchanges_;
        const std::string open = sending != out_.end() ? sending->reply->what + " was still to be sent"
                                                       : (*unacknowledged)->what + " awaited its ACK";
        insideExchangesText_ += "command " + hex2(f(3)) + " " + hex2(f(4)) + " while the " + open +
                                " (last write " + std::to_string(msSince(lastWriteDone_)) +
                                " ms before, last reply " + std::to_string(msSince(lastReply_)) +
                                " ms before)\n";
    }
    // Logged before any fault applies, so NAKed and ignored commands still count.
    commands_.push_back(f);
    const uint8_t cls = f(3), code = f(4);
    const Fault fault = takeFault(cls, code);
    // Nak sends only a NAK and Silence sends nothing; neither takes the command's settings.
    if (fault == Fault::Nak) {
        enqueue(outgoing({NAK}));
        return;
    }
    if (fault == Fault::Silence) return;
    // The ACK goes ahead of any answer with no delay of its own.
    enqueue(outgoing({ACK}));
    bool known = false;
    std::vector<uint8_t> data = answerData(f, known);
    // answerData has already run, so under AckOnly a Set command still changes the instrument's
    // state.
    if (fault == Fault::AckOnly || !known) return;

    const auto answer = [&](uint8_t frameClass, uint8_t answerCode, const std::vector<uint8_t>& d) {
        return outgoing(wireBytes(makeFrame(frameClass, answerCode, d)), options_.answerDelay,
                        expecting("answer " + hex2(frameClass) + " " + hex2(answerCode)));
    };
    const uint8_t answerCode = code | AnswerBit;
    switch (fault) {
    case Fault::ForeignAnswer:
    case Fault::ForeignOnly:
        // The foreign answer always differs from the real one: the config answer, or the mode
        // answer when config itself was asked; ForeignOnly then leaves out the real answer.
        if (code != cmd::GetConfig)
            enqueue(answer(cmd::ClassMain, cmd::GetConfig | AnswerBit,
                           std::vector<uint8_t>(options_.config.begin(), options_.config.end())));
        else
            enqueue(answer(cmd::ClassMain, cmd::GetModeBits | AnswerBit, {options_.modeByte}));
        if (fault == Fault::ForeignAnswer) enqueue(answer(cls, answerCode, data));
        break;
    case Fault::SlowAnswer: {
        // An instrument that answers slowly: the program skips each foreign answer and waits on.
        const std::vector<uint8_t> mode{options_.modeByte};
        for (int i = 0; i < 4; ++i) {
            Out out = i < 3
                          ? answer(cmd::ClassMain,
                                   code == cmd::GetModeBits ? cmd::GetConfig | AnswerBit
                                                            : cmd::GetModeBits | AnswerBit,
                                   code == cmd::GetModeBits
                                       ? std::vector<uint8_t>(options_.config.begin(), options_.config.end())
                                       : mode)
                          : answer(cls, answerCode, data);
            // Each of the four counts its delay from the previous write, so the real answer comes
            // about four times (answerDelay + 200 ms) after the ACK.
            out.delay += milliseconds(200);
            enqueue(std::move(out));
        }
        break;
    }
    case Fault::WrongClass:
        // Only the lowest bit of the class differs from the command's.
        enqueue(answer(cls ^ 0x01, answerCode, data));
        break;
    case Fault::DamagedAnswer: {
        Out out = answer(cls, answerCode, data);
        // The last wire byte goes up by one, with 0xFF wrapping to 0x00.
        ++out.bytes.back();
        enqueue(std::move(out));
        break;
    }
    case Fault::TruncatedAnswer: {
        Out out = answer(cls, answerCode, data);
        out.bytes.resize(3); // STX LEN ADDR
        enqueue(std::move(out));
        break;
    }
    case Fault::Refused:
        // The first data byte becomes 0, e.g. {1, 0} turns into {0, 0}.
        if (!data.empty()) data.front() = 0;
        enqueue(answer(cls, answerCode, data));
        break;
    case Fault::EventFirst: {
        enqueue(
            outgoing(wireBytes(makeFrame(0x11, evt::LiveValue, liveValueData({0, 1, 0, 0, 0, 0, 0.001f}))),
                     options_.answerDelay, expecting("event 11 21")));
        enqueue(answer(cls, answerCode, data));
        break;
    }
    default:
        enqueue(answer(cls, answerCode, data));
        break;
    }
}

} // namespace sim
