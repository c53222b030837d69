// tavo-sim: runs the simulated instrument by hand against the program.
//   tavo-sim --com 7 --data-dir DIR [--record FILE]... [--chunk N] [--gap MS]
//            [--config B0,B1,...,B12] [--dose-unit N]
// Prints the pty path, maps COM<n> to it in DIR/ports.ini, then reads commands from stdin:
//   (empty line)   send the next record file      mode X    mode event 0x2D with value X
//   sensor HEX     sensor event                   live K V  live value of kind K, reading V
//   delay          delay end event                nak N / silence N / ackonly N  faults
//   config         print the configuration record config B0 .. B12  replace it
//   quit
#include "sim/instrument.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

int usage() {
    std::cerr << "usage: tavo-sim --com N --data-dir DIR [--record FILE]... [--chunk N] [--gap MS]\n"
                 "                [--config B0,B1,...,B12] [--dose-unit N]\n";
    return 2;
}

std::string hexBytes(const std::vector<uint8_t>& bytes) {
    std::string s;
    char b[4];
    for (uint8_t v : bytes) {
        std::snprintf(b, sizeof b, "%02X ", v);
        s += b;
    }
    return s;
}

// Thirteen byte values (decimal or 0x hex) separated by commas or blanks.
TavoTRX::ConfigBytes configBytes(std::string text) {
    std::replace(text.begin(), text.end(), ',', ' ');
    std::istringstream in(text);
    TavoTRX::ConfigBytes c{};
    size_t n = 0;
    for (std::string v; in >> v; ++n) {
        const unsigned long b = std::stoul(v, nullptr, 0);
        if (n >= c.size() || b > 0xFF) throw std::invalid_argument("not 13 bytes");
        c[n] = static_cast<uint8_t>(b);
    }
    if (n != c.size()) throw std::invalid_argument("not 13 bytes");
    return c;
}

std::string configText(const TavoTRX::ConfigBytes& c) {
    std::string s;
    for (uint8_t b : c)
        s += (s.empty() ? "" : " ") + std::to_string(b);
    return s;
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
    if (options.dataFolder.empty() || options.com < 1 || options.com > 255) return usage();

    sim::Instrument instrument(options);
    instrument.start();
    std::cout << instrument.slavePath() << std::endl;
    std::cout << "COM" << options.com << " mapped in " << options.dataFolder << "/ports.ini" << std::endl;

    std::atomic<bool> done{false};
    std::thread printer([&] {
        size_t commands = 0, replies = 0;
        while (!done) {
            instrument.waitForCommands(commands + 1, std::chrono::milliseconds(200));
            const auto c = instrument.commands();
            for (; commands < c.size(); ++commands)
                std::cout << "command: " << hexBytes(c[commands].values()) << std::endl;
            const auto r = instrument.replies();
            for (; replies < r.size(); ++replies)
                std::cout << (r[replies].byte == 0x06 ? "ACK" : "NAK") << " for " << r[replies].what
                          << std::endl;
        }
    });

    size_t next = 0;
    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream in(line);
        std::string word;
        in >> word;
        try {
            if (word.empty()) {
                if (records.empty()) {
                    std::cout << "no --record files given" << std::endl;
                    continue;
                }
                instrument.sendRecordFile(records[next], chunk, std::chrono::milliseconds(gapMs));
                std::cout << "sent " << records[next] << std::endl;
                next = (next + 1) % records.size();
            } else if (word == "mode") {
                int v = 0;
                in >> v;
                instrument.sendModeEvent(TavoTRX::evt::ModeChange, static_cast<uint8_t>(v));
            } else if (word == "sensor") {
                std::string hex;
                in >> hex;
                instrument.sendSensorEvent(static_cast<int32_t>(std::stoul(hex, nullptr, 16)));
            } else if (word == "live") {
                int kind = 0;
                float v = 0;
                in >> kind >> v;
                instrument.sendLiveValue({static_cast<uint8_t>(kind), 1, 0, 0, v, v, v});
            } else if (word == "delay") {
                instrument.sendDelayEnd();
            } else if (word == "nak" || word == "silence" || word == "ackonly") {
                int n = 1;
                in >> n;
                instrument.setFault(word == "nak"       ? sim::Fault::Nak
                                    : word == "silence" ? sim::Fault::Silence
                                                        : sim::Fault::AckOnly,
                                    n);
            } else if (word == "config") {
                std::string rest;
                std::getline(in, rest);
                if (rest.find_first_not_of(' ') != std::string::npos) instrument.setConfig(configBytes(rest));
                std::cout << "config: " << configText(instrument.config()) << std::endl;
            } else if (word == "quit") {
                break;
            } else {
                std::cout << "unknown command " << word << std::endl;
            }
        } catch (const std::exception& e) {
            std::cout << "error: " << e.what() << std::endl;
        }
    }
    done = true;
    printer.join();
    instrument.stop();
    return 0;
}
