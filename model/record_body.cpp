// The body that the layouts v450 and v600 share.
#include "model/record_body.h"

#include "model/calibration.h"
#include "model/context.h"
#include "model/exposure.h"
#include "model/record_header.h"
#include "model/record_layout.h"
#include "model/record_vocab.h"
#include "model/values.h"
#include "model/vector.h"
#include "model/xml_text.h"

// Each element runs from "<Value" to the first "</Value>" after it and is parsed against e;
// searching resumes past that end tag, so spans never overlap.
void decodeValueElements(clsExposure& e, std::string_view text, const std::function<void(clsValue&)>& each) {
    static constexpr std::string_view kEnd = "</Value>";
    size_t pos = 0;
    for (;;) {
        const size_t p = text.find("<Value", pos);
        if (p == std::string_view::npos) return;
        const size_t q = text.find(kEnd, p);
        if (q == std::string_view::npos)
            return; // no end tag after this start, so none after any later start either
        const size_t end = q + kEnd.size();
        auto value = std::make_shared<clsValue>();
        value->ParseTo(text.substr(p, end - p), e);
        // each sees the value as ParseTo left it, before Measured is set and before the exposure's
        // values hold it.
        if (each) each(*value);
        value->Measured = true;
        e.Values().Add(std::move(value));
        pos = end;
    }
}

// Unlike the Value loop, the next search starts one past this start tag, so a start inside an
// earlier span gets its own vector: in "<DataStream a><DataStream b></DataStream>" both vectors
// end at the one end tag, and the first holds both starts.
void decodeStreamElements(clsExposure& e, std::string_view text) {
    static constexpr std::string_view kEnd = "</DataStream>";
    size_t pos = 0;
    size_t q = std::string_view::npos; // the end tag found last; later starts before it share it
    for (;;) {
        const size_t p = text.find("<DataStream", pos);
        if (p == std::string_view::npos) return;
        if (q == std::string_view::npos || q < p) q = text.find(kEnd, p);
        if (q == std::string_view::npos) return;
        auto vec = std::make_shared<clsVector>();
        vec->Exposure = &e;
        vec->Parse450(text.substr(p, q + kEnd.size() - p));
        e.AddVector(std::move(vec));
        pos = p + 1;
    }
}

void clsExposure::parseModern(const std::string& b, const ProgramContext& ctx, bool FromFile, bool CheckCRC,
                              const ModernLayout& layout) {
    LoadedFromFile = FromFile;
    // A mismatch with CheckCRC set ends parsing here; checksumStep has then kept the Tavo element
    // in mExposureData.
    if (checksumStep(b, CheckCRC)) return;
    const std::string_view text = b;

    const std::string root = GetXMLStartTag(text, "Tavo");
    readHeaderNumbers(*this, root);
    // applySensorName sets the variant only for a known name, so an unknown sensor keeps 0.
    ExpEdVariant = 0;
    applySensorName(*this, GetTagAttribute(root, "Sensor"), layout.newestSensorNames);
    ExpAnodeFilter = anodeFilterCode(GetTagAttribute(root, "AnodeFilter"));

    // The trigger and kVp delays are read as the locale reads them; only the calculation delay
    // gets its separator adapted.
    const std::string settings = GetXMLStartTag(text, "Settings");
    readNumber(ExpTrigDelay, settings, "TrigDelay");
    ExpTrigLevel = trigLevelCode(GetTagAttribute(settings, "TrigLevel"));
    applyCalcDelay(ExpCalcDelay, GetTagAttribute(settings, "CalcDelay"));
    readNumber(ExpkVpDelay, settings, "kVpDelay");
    ExpGenerator = generatorCode(GetTagAttribute(settings, "GeneratorType"));

    // Runs after the sensor is known, since the mammography "kVp invalid" withdrawal tests
    // ExpSensor.
    readInstrumentError(*this, text, true);

    // With several kV values, the last one decoded sets kV and wfKV.
    decodeValueElements(*this, text, [this](clsValue& v) {
        if (v.ValueType == valuetype::kV) {
            kV = v.value;
            wfKV = v.value;
        }
    });

    // Cleared before the checks, so K holds zeros whenever the WfsInfo steps do not run.
    K.fill(0);
    if (ctx.CalculateWaveForms()) {
        decodeWfsInfo(*this, text, layout);
        decodeWfsInfoMas(*this, text);
    }
    if (ctx.CalculateWaveForms()) decodeStreamElements(*this, text);

    // Runs last, so the kept text is the record without its XML declaration, from its first '<' to
    // its last '>'.
    keepText(b);
}
