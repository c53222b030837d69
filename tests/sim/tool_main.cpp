// tavo-sim: runs the simulated instrument by hand against the program. See --help.
#include "sim/instrument.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Printed to standard output by --help and the help command, and to standard error by usage().
const char* const kHelp =
    R"(usage: tavo-sim --com N --data-dir DIR [--record FILE]... [--chunk N] [--gap MS]
                [--config B0,B1,...,B12] [--dose-unit N]

A simulated instrument on a pseudo-terminal. It maps COM<N> to its terminal in DIR/ports.ini
(DIR is the program's data folder: $APPDATA/Ostrana/Mirelon when APPDATA names a folder, else
$XDG_CONFIG_HOME/Ostrana/Mirelon or ~/.config/Ostrana/Mirelon) and takes the entry back when
it quits. It answers the program's commands as the instrument does.

  --record FILE  an exposure record to send (repeat for several; Enter sends the next)
  --chunk N      send records in chunks of N bytes ...
  --gap MS       ... with MS milliseconds between chunks
  --config B..   the 13 bytes of its configuration record (decimal or 0x hex)
  --dose-unit N  data byte 5 of its dose-unit answer (0: no Roentgen units)

Commands (one per line on standard input):
  (empty line)   send the next record file
  live K V       a live reading of kind K with the value V: 0 and 4 dose rate (Gy/s),
                 1 tube current (mA), 2 light, 3 and 6 dose (Gy); the status window
                 shows it when open
  sensor HEX     a sensor event: the instrument now uses sensor HEX (e.g. 0001FF00)
  mode X         a mode event with the value X (255: sensor removed; other: the program
                 shakes hands again 4 s later)
  delay          a delay-end event
  nak N          NAK the next N commands
  silence N      neither ACK nor answer the next N commands
  ackonly N      ACK the next N commands without an answer
  foreign N      ACK the next N commands with an answer to another command only (the
                 program waits its longest for the right one, about 1.6 s each)
  slow N         answer the next N commands slowly: three answers to another command,
                 200 ms apart, before the right one (about 0.8 s each)
  config         print the configuration record; config B0 .. B12 replaces it
  help           this text
  quit           end (end of input and Ctrl-C end it too)

What it prints:
  /dev/pts/N                the terminal the program opens
  COMn mapped in ...        the ports.ini entry it wrote
  command: 07 10 6B 85      a command frame from the program (without STX), hex
  ACK for record 2 (F)      the program's answer to the second record sent (F: its file);
                            a light record gets no answer, so none is printed for it
  NAK for answer 10 EB      the program's answer to an answer frame (class, code)
  ACK for event 11 21       ... to an event frame the instrument sent (class, code)
  ACK for unexpected        an answer byte that nothing sent was waiting for
  sent F                    a record file went out
  config: B0 ... B12        the configuration record, after the config command
)";

// Bad or missing arguments: the help text goes to standard error and the exit status is 2, unlike
// --help, which exits 0.
int usage() {
    std::cerr << kHelp;
    return 2;
}

// Formats bytes as two-digit upper-case hex joined by single spaces: {0x07, 0x10, 0x6B} gives "07
// 10 6B". The buffer holds "FF " and its terminator, and the trailing space is dropped.
std::string hexBytes(const std::vector<uint8_t>& bytes) {
    std::string s;
    char b[4];
    for (uint8_t v : bytes) {
        std::snprintf(b, sizeof b, "%02X ", v);
        s += b;
    }
    if (!s.empty()) s.pop_back();
    return s;
}

// Thirteen byte values (decimal or 0x hex) separated by commas or blanks.
TavoTRX::ConfigBytes configBytes(std::string text) {
    // Commas become blanks, so "1,2" and "1 2" read alike. std::stoul with base 0 takes 0x hex and
    // also reads a leading 0 as octal.
    std::replace(text.begin(), text.end(), ',', ' ');
    std::istringstream in(text);
    TavoTRX::ConfigBytes c{};
    size_t n = 0;
    for (std::string v; in >> v; ++n) {
        const unsigned long b = std::stoul(v, nullptr, 0);
        // A fourteenth value throws before it is stored. So does any value above 255, including a
        // negative one, which stoul wraps to a large number.
        if (n >= c.size() || b > 0xFF) throw std::invalid_argument("not 13 bytes");
        c[n] = static_cast<uint8_t>(b);
    }
    if (n != c.size()) throw std::invalid_argument("not 13 bytes");
    return c;
}

// The reverse of configBytes for display: decimal values separated by single spaces, with no
// commas.
std::string configText(const TavoTRX::ConfigBytes& c) {
    std::string s;
    for (uint8_t b : c)
        s += (s.empty() ? "" : " ") + std::to_string(b);
    return s;
}

// Ctrl-C, a closed terminal or kill: the read of the next line fails and the simulator quits
// through its normal end, which takes back the ports.ini entry.
void onSignal(int) {}

// Installs the empty handler for SIGINT, SIGTERM and SIGHUP. It has to be a real handler rather
// than SIG_IGN, because an ignored signal would not interrupt the read.
void catchSignals() {
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0; // no restart: the blocked read returns
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaction(sig, &sa, nullptr);
}

} // namespace

int main(int argc, char** argv) {
    sim::Instrument::Options options;
    std::vector<std::string> records;
    size_t chunk = 0;
    int gapMs = 0;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string a = argv[i];
            // --help is honoured wherever it appears, even after other options, and exits 0 at
            // once.
            if (a == "--help" || a == "-h") {
                std::cout << kHelp;
                return 0;
            }
            // Every other option takes a value, so an option given last without its value is a
            // usage error.
            if (i + 1 >= argc) return usage();
            const std::string v = argv[++i];
            if (a == "--com")
                options.com = std::stoi(v);
            else if (a == "--data-dir")
                options.dataFolder = v;
            else if (a == "--record")
                records.push_back(v);
            else if (a == "--chunk")
                chunk = std::stoul(v);
            else if (a == "--gap")
                gapMs = std::stoi(v);
            else if (a == "--config")
                options.config = configBytes(v);
            else if (a == "--dose-unit")
                options.doseUnitByte = static_cast<uint8_t>(std::stoul(v, nullptr, 0));
            else
                return usage();
        }
    } catch (const std::exception&) { // a number that is none, or too large
        return usage();
    }
    // --data-dir and a COM number from 1 to 255 are required. --record is not; without it, an
    // empty line only says that no files were given.
    if (options.dataFolder.empty() || options.com < 1 || options.com > 255) return usage();

    catchSignals();
    sim::Instrument instrument(options);
    instrument.start();
    std::cout << instrument.slavePath() << std::endl;
    std::cout << "COM" << options.com << " mapped in " << options.dataFolder << "/ports.ini" << std::endl;

    // Set by the main thread when input ends; the printer thread reads it between waits.
    std::atomic<bool> done{false};
    std::thread printer([&] {
        size_t commands = 0, replies = 0;
        while (!done) {
            // Asks for one command beyond those already printed, with a 200 ms limit, so that done
            // and new replies are also looked at between commands.
            instrument.waitForCommands(commands + 1, std::chrono::milliseconds(200));
            // commands and replies count what has been printed, and each loop prints only the
            // entries past its count. Both lists are therefore read as keeping their earlier
            // entries in place.
            const auto c = instrument.commands();
            for (; commands < c.size(); ++commands)
                std::cout << "command: " << hexBytes(c[commands].values()) << std::endl;
            const auto r = instrument.replies();
            // 0x06 is the ASCII ACK byte, and every other byte is printed as NAK. The label names
            // the answer when it has one; otherwise what does.
            for (; replies < r.size(); ++replies)
                std::cout << (r[replies].byte == 0x06 ? "ACK" : "NAK") << " for "
                          << (r[replies].label.empty() ? r[replies].what : r[replies].label) << std::endl;
        }
    });

    size_t next = 0;
    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream in(line);
        std::string word;
        in >> word;
        try {
            // An empty or blank line leaves word empty and sends the next record file.
            if (word.empty()) {
                if (records.empty()) {
                    std::cout << "no --record files given" << std::endl;
                    continue;
                }
                instrument.sendRecordFile(records[next], chunk, std::chrono::milliseconds(gapMs));
                std::cout << "sent " << records[next] << std::endl;
                // Round robin: with three files, next goes 0, 1, 2, 0. It moves on only after
                // sendRecordFile returns, so a file whose send throws is tried again on the next
                // Enter.
                next = (next + 1) % records.size();
            } else if (word == "mode") {
                int v = 0;
                in >> v;
                // The value is cut to a byte, so mode 256 sends 0.
                instrument.sendModeEvent(TavoTRX::evt::ModeChange, static_cast<uint8_t>(v));
            } else if (word == "sensor") {
                std::string hex;
                in >> hex;
                // The text is read as hex, so 0001FF00 gives 0x0001FF00. A missing or non-hex
                // value makes stoul throw, and the catch below prints that error.
                instrument.sendSensorEvent(static_cast<int32_t>(std::stoul(hex, nullptr, 16)));
            } else if (word == "live") {
                int kind = 0;
                float v = 0;
                in >> kind >> v;
                // The kind is cut to a byte, and the one value v fills the last three fields.
                instrument.sendLiveValue({static_cast<uint8_t>(kind), 1, 0, 0, v, v, v});
            } else if (word == "delay") {
                instrument.sendDelayEnd();
            } else if (word == "nak" || word == "silence" || word == "ackonly" || word == "foreign" ||
                       word == "slow") {
                // A count left off keeps n at 1, so "nak" alone NAKs one command.
                int n = 1;
                in >> n;
                // Only the five words can reach this point, so the final branch stands for
                // foreign.
                instrument.setFault(word == "nak"       ? sim::Fault::Nak
                                    : word == "silence" ? sim::Fault::Silence
                                    : word == "ackonly" ? sim::Fault::AckOnly
                                    : word == "slow"    ? sim::Fault::SlowAnswer
                                                        : sim::Fault::ForeignOnly,
                                    n);
            } else if (word == "config") {
                // The rest of the line after config. If it holds only spaces, the record is left
                // as it is and just printed.
                std::string rest;
                std::getline(in, rest);
                if (rest.find_first_not_of(' ') != std::string::npos) instrument.setConfig(configBytes(rest));
                std::cout << "config: " << configText(instrument.config()) << std::endl;
            } else if (word == "help") {
                std::cout << kHelp;
            } else if (word == "quit") {
                break;
            } else {
                std::cout << "unknown command " << word << " (help lists them)" << std::endl;
            }
        } catch (const std::exception& e) {
            // A parse error or a throwing instrument call is reported, and the loop goes on
            // reading commands.
            std::cout << "error: " << e.what() << std::endl;
        }
    }
    // The printer is told to stop and joined first, which can take up to one 200 ms wait, so it no
    // longer calls into the instrument when stop() runs.
    done = true;
    printer.join();
    instrument.stop();
    std::cout << "COM" << options.com << " taken back from " << options.dataFolder << "/ports.ini"
              << std::endl;
    return 0;
}
