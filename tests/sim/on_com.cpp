/*
 * Gives tests two helpers: one reports whether quillon can bind SioReset, and the other builds
 * instrument options for a COM number, lets the caller adjust them, then starts the instrument.
 */
#include "sim/on_com.h"

#include "platform/quillon_binder.h"

namespace sim {

std::string quillonMissing() {
    try {
        quillon::bind("SioReset");
    } catch (const quillon::BindError& e) {
        return e.what();
    }
    return {};
}

std::unique_ptr<Instrument> startOnCom(int com, const std::string& dataFolder,
                                       const std::function<void(Instrument::Options&)>& change) {
    Instrument::Options o;
    o.com = com;
    o.dataFolder = dataFolder;
    if (change) change(o);
    auto instrument = std::make_unique<Instrument>(o);
    instrument->start();
    return instrument;
}

} // namespace sim
