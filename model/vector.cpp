/*
 * Decodes one waveform payload of an exposure record into samples and per-sample gain indexes.
 * Parse handles a DataArray element and chooses a decoder by its Format attribute; Parse450
 * handles a DataStream of hex bytes with inline gain markers. Both first read the Type and Size
 * attributes, and Size gives both arrays Size + 1 entries. Gain indexes become ratios through the
 * owning clsExposure, so Exposure must be set before decoding. A payload that disagrees with the
 * declared size leaves the vector empty, and except in the CSV case it also sets the exposure's
 * error state.
 */
#include "model/vector.h"

#include "model/exposure.h"
#include "model/record_vocab_lookup.h"
#include "model/utils.h"
#include "model/xml_text.h"
#include "platform/numbers.h"

#include <cmath>
#include <stdexcept>
#include <utility>

namespace {

// Type attribute texts of a DataStream; any other text becomes channel::Other, the fallback passed
// in Parse450.
constexpr VocabCode kStreamChannels[] = {
    {"WfsS1", channel::S1}, {"WfsS2", channel::S2}, {"WfsS3", channel::S3}, {"WfsS1_mAs", channel::mAs}};

constexpr VocabCode kArrayChannels[] = {{"Tavo_WaveformData_Channel1", channel::S1},
                                        {"Tavo_WaveformData_Channel2", channel::S2},
                                        {"Tavo_WaveformData_Channel3", channel::S3},
                                        {"S", channel::SData}};

// A Format text not listed here becomes uInt16, the fallback passed in Parse, and that format has
// no decoder, so its samples stay 0.
constexpr VocabCode kArrayFormats[] = {{"Tavo_SampleAndGain_Binary", waveformat::SampleAndGainBinary},
                                       {"Tavo_SampleAndGain_Ascii", waveformat::SampleAndGainAscii},
                                       {"Tavo_SampleAndGain", waveformat::SampleAndGain},
                                       {"CSV_Float", waveformat::CsvFloat},
                                       {"uInt8", waveformat::UInt8},
                                       {"uInt16", waveformat::UInt16},
                                       {"uInt32", waveformat::UInt32},
                                       {"Int8", waveformat::Int8},
                                       {"Int16", waveformat::Int16},
                                       {"Int32", waveformat::Int32}};

// The old program computed byte and digit counts in 16 bits: larger arrays were refused.
void checkCount(int64_t count) {
    // With the binary layout's 2 bytes per sample, a Size above 16383 already throws: Size 16384
    // needs 32768 bytes.
    if (count > 32767) throw vb::Overflow("waveform array too long");
}

// The element's own content: after the first ">" of s up to its end tag (or the end of s).
std::string_view arrayContent(std::string_view s) {
    const size_t gt = s.find('>');
    // Without a ">" the content is empty, so a sized ascii or binary payload becomes a sample
    // count fault.
    if (gt == std::string_view::npos) return {};
    std::string_view rest = s.substr(gt + 1);
    const size_t end = rest.find("</DataArray>");
    return end == std::string_view::npos ? rest : rest.substr(0, end);
}

// Element n of samples or gain indexes; one outside 0..Size throws.
template <typename List> auto& elementAt(List& list, int32_t n) {
    // The arrays hold Size + 1 entries, so n may equal Size.
    if (n < 0 || static_cast<size_t>(n) >= list.size()) throw std::out_of_range("sample index out of range");
    return list[static_cast<size_t>(n)];
}

void replaceAll(std::string& s, std::string_view from, std::string_view to) {
    size_t pos = 0;
    while ((pos = s.find(from, pos)) != std::string::npos) {
        s.replace(pos, from.size(), to);
        // Resuming after the inserted text keeps a replacement that contains from from being
        // matched again.
        pos += to.size();
    }
}

} // namespace

double clsVector::value(int32_t n) const {
    return elementAt(mSamples, n);
}

void clsVector::value(int32_t n, double val) {
    elementAt(mSamples, n) = val;
}

double clsVector::GainIndex(int32_t n) const {
    return elementAt(mGainIndexes, n);
}

void clsVector::GainIndex(int32_t n, double val) {
    elementAt(mGainIndexes, n) = val;
}

double clsVector::GainVal(int32_t n) const {
    // Gain indexes are stored as doubles; vb::CLng makes an integer of them before the owner's
    // table is read.
    return ratio(vb::CLng(GainIndex(n)));
}

void clsVector::Size(int32_t data) {
    // vb::CInt throws vb::Overflow beyond 16 bits, which keeps the value fitting mSize. Size 0
    // still leaves one entry in each array.
    const int16_t size = vb::CInt(data);
    if (size < 0) throw std::out_of_range("negative waveform size");
    mSamples.assign(static_cast<size_t>(size) + 1, 0.0);
    mGainIndexes.assign(static_cast<size_t>(size) + 1, 0.0);
    mSize = size;
}

void clsVector::Values(const std::vector<double>& data) {
    // Gain indexes are not resized, so afterwards the two arrays may differ in length; each
    // accessor checks against its own array. Empty data gives Size -1.
    mSize = vb::CInt(static_cast<double>(data.size()) - 1);
    mSamples = data;
}

void clsVector::setEmpty() {
    mSize = 0;
    // One zero entry stays at index 0, so value(0) and GainIndex(0) still work on an empty vector.
    mSamples.assign(1, 0.0);
    mGainIndexes.assign(1, 0.0);
}

void clsVector::sampleCountFault() {
    // Without an owner the fault only empties the vector.
    if (Exposure) {
        Exposure->error(true);
        Exposure->ErrorString("Error in exposure data");
        Exposure->ErrorComment("There was an error in the exposure data received.");
        Exposure->ErrorType(errortype::SampleCount);
    }
    // Only mSize is cleared here; each parser's final check sees 0 and calls setEmpty to shrink
    // the arrays.
    mSize = 0;
}

double clsVector::ratio(int32_t gainIndex) const {
    if (!Exposure) throw std::logic_error("waveform vector without an exposure");
    return Exposure->ExpGainRatio(gainIndex);
}

double clsVector::streamRatio(int32_t gainIndex) const {
    if (!Exposure) throw std::logic_error("waveform vector without an exposure");
    // Only the mA/mAs channel of a stream has its own gain ratios.
    return DataType == channel::mAs ? Exposure->ExpGainRatio_mAs(gainIndex)
                                    : Exposure->ExpGainRatio(gainIndex);
}

// The element's Size attribute; without a number there are no samples.
void clsVector::readDeclaredSize(const std::string& tag) {
    const std::string sizeText = GetTagAttribute(tag, "Size");
    // A text such as "12.6" becomes 13, and a negative number makes Size throw std::out_of_range.
    if (vb::IsNumeric(sizeText))
        Size(vb::CInt(vb::CDbl(sizeText)));
    else
        mSize = 0;
}

std::string clsVector::Parse450(std::string_view s) {
    const std::string tag = GetXMLStartTag(s, "DataStream");
    Name = GetTagAttribute(tag, "Type");
    DataType = vocabCode(kStreamChannels, Name, channel::Other);
    DataFormat = waveformat::Stream;
    readDeclaredSize(tag);
    // A stream carries its gains inline, not as an attribute.
    mElementGainIndex = 0;

    if (mSize > 0) {
        // Each byte is one sample at the current gain, except 0xFF: 0xFF followed by g other than
        // 0xFF sets the gain to min(g, 7) and yields no sample, while 0xFF 0xFF is a sample of
        // 255. The bytes 10 FF 03 20 give sample 10 at gain 0 and then sample 32 at gain 3.
        const std::vector<uint8_t> bytes = HexToBytes(GetXMLElementText(s, "DataStream"));
        const size_t n = bytes.size();
        const auto limit = static_cast<size_t>(mSize);
        size_t k = 0;
        int32_t gain = 0;
        for (size_t i = 0; i < n;) {
            int32_t raw = bytes[i];
            bool isSample = true;
            if (raw == 0xFF) {
                if (i + 1 >= n) { // a gain marker cut off at the end: damaged stream
                    sampleCountFault();
                    break;
                }
                const int32_t g = bytes[i + 1];
                i += 2;
                if (g != 0xFF) {
                    gain = g > 7 ? 7 : g;
                    isSample = false;
                }
            } else {
                ++i;
            }
            if (isSample) {
                mGainIndexes[k] = gain;
                // A raw byte is scaled by 4 and by the stream ratio; with a ratio of 2, a raw 32
                // stores 256.
                mSamples[k] = raw * 4.0 * streamRatio(gain);
                ++k;
            }
            // This check fires once a sample has been stored at index Size, which the Size + 1
            // entries allow. A stream of exactly Size samples passes, and a shorter one is not
            // treated as a fault.
            if (k > limit) { // more samples than declared
                sampleCountFault();
                break;
            }
        }
    }
    // This covers both a missing or zero Size and a fault raised during decoding.
    if (mSize == 0) setEmpty();
    return {};
}

std::string clsVector::Parse(std::string_view s) {
    const std::string tag = GetXMLStartTag(s, "DataArray");
    Name = GetTagAttribute(tag, "Type");
    DataType = vocabCode(kArrayChannels, Name, channel::Other);
    DataFormat = vocabCode(kArrayFormats, GetTagAttribute(tag, "Format"), waveformat::UInt16);
    readDeclaredSize(tag);
    const std::string gainText = GetTagAttribute(tag, "GainIndex");
    // Only the Int16 decoder reads this element-wide gain index.
    mElementGainIndex = vb::IsNumeric(gainText) ? vb::CLng(gainText) : 0;
    // The element is returned unchanged unless the binary case below rewrites it.
    std::string result(s);

    const int64_t size = mSize;
    if (size > 0) {
        switch (DataFormat) {
        case waveformat::SampleAndGainBinary:
        case waveformat::SampleAndGainAscii: {
            // Only the element's own content counts: a short payload is a sample count fault.
            const std::string_view content = arrayContent(s);
            const bool binary = DataFormat == waveformat::SampleAndGainBinary;
            // Binary needs 2 raw characters per sample and ascii needs 4 hex digits, so Size 100
            // needs 200 or 400 characters of content. Any content beyond that is ignored.
            const int64_t need = binary ? 2 * size : 4 * size;
            checkCount(need);
            if (static_cast<int64_t>(content.size()) < need) {
                sampleCountFault();
                break;
            }
            std::vector<uint8_t> bytes;
            if (binary) {
                const std::string_view raw = content.substr(0, static_cast<size_t>(need));
                bytes.assign(raw.begin(), raw.end());
                // The returned text keeps the start tag, replaces the raw bytes with their hex
                // form and closes the element; any text that follows the element in s is dropped.
                result = std::string(s.substr(0, s.find('>') + 1)) + BytesToHex(bytes) + "</DataArray>";
                // This renames the Format text, for example "Tavo_SampleAndGain_Binary" becomes
                // "Tavo_SampleAndGain_Ascii", so the returned element decodes as ascii.
                replaceAll(result, "SampleAndGain_Binary", "SampleAndGain_Ascii");
            } else {
                bytes = HexToBytes(content.substr(0, static_cast<size_t>(need)));
            }
            decodeLayoutA(bytes);
            break;
        }
        case waveformat::SampleAndGain: {
            checkCount(2 * size);
            const std::vector<uint8_t> bytes = HexToBytes(GetXMLElementText(s, "DataArray"));
            // Here extra bytes are accepted and only a shortfall counts as a fault, whereas Int16
            // below demands exactly 2 * Size bytes.
            if (static_cast<int64_t>(bytes.size()) < 2 * size)
                sampleCountFault();
            else
                decodeLayoutB(bytes);
            break;
        }
        case waveformat::Int16: {
            checkCount(2 * size);
            const std::vector<uint8_t> bytes = HexToBytes(GetXMLElementText(s, "DataArray"));
            if (static_cast<int64_t>(bytes.size()) != 2 * size)
                sampleCountFault();
            else
                decodeInt16(bytes);
            break;
        }
        case waveformat::CsvFloat:
            decodeCsv(GetXMLElementText(s, "DataArray"));
            break;
        default: // recognised but not decoded: Size + 1 samples of 0
            break;
        }
    }
    if (mSize == 0) setEmpty();
    return result;
}

// Each sample is one word of two bytes; word() gives its signed magnitude and gain index. The
// owner's gain ratio scales it, and a negative sample is stored as 0.
template <typename Word> void clsVector::decodeWords(const std::vector<uint8_t>& bytes, Word word) {
    // Words are read at bytes 2i and 2i+1 for i below Size, so the entry at index Size stays 0;
    // each caller has already checked that enough bytes exist.
    for (int32_t i = 0; i < mSize; ++i) {
        const auto [magnitude, gain] =
            word(bytes[static_cast<size_t>(2 * i)], bytes[static_cast<size_t>(2 * i + 1)]);
        mGainIndexes[static_cast<size_t>(i)] = gain;
        // ratio throws std::logic_error when no exposure is set.
        const double v = ratio(gain) * magnitude;
        mSamples[static_cast<size_t>(i)] = v < 0 ? 0 : v;
    }
}

void clsVector::decodeLayoutA(const std::vector<uint8_t>& bytes) {
    decodeWords(bytes, [](int32_t lo, int32_t hi) {
        // The low byte comes first. Bits 0-1 of the second byte extend a 10-bit magnitude, bit 2
        // is the sign and bits 3-5 the gain. For lo 0x10 and hi 0x1A this gives magnitude 2*256+16
        // = 528, positive, at gain 3.
        const int32_t magnitude = (hi & 3) * 256 + lo;
        return std::pair{(hi & 4) ? -magnitude : magnitude, (hi >> 3) & 7};
    });
}

void clsVector::decodeLayoutB(const std::vector<uint8_t>& bytes) {
    decodeWords(bytes, [](int32_t hi, int32_t lo) {
        // The high byte comes first, with an 11-bit magnitude, bit 3 as the sign and bits 4-6 as
        // the gain. For hi 0x25 and lo 0x00 this gives magnitude 5*256 = 1280, positive, at gain
        // 2.
        const int32_t magnitude = (hi & 7) * 256 + lo;
        return std::pair{(hi & 8) ? -magnitude : magnitude, (hi >> 4) & 7};
    });
}

void clsVector::decodeInt16(const std::vector<uint8_t>& bytes) {
    decodeWords(bytes, [gain = mElementGainIndex](int32_t hi, int32_t lo) {
        // The high byte comes first, and the sign is a separate bit rather than two's complement,
        // so FF FF reads as -32767 and is stored as 0. Every sample takes the element's GainIndex.
        const int32_t magnitude = (hi & 0x7F) * 256 + lo;
        return std::pair{(hi & 0x80) ? -magnitude : magnitude, gain};
    });
}

void clsVector::decodeCsv(std::string_view content) {
    std::vector<std::string_view> items;
    if (!content.empty()) {
        size_t start = 0;
        for (;;) {
            const size_t semi = content.find(';', start);
            // Empty segments count as items: "1;2;" gives three items, the last one empty. Empty
            // content gives no items at all.
            items.push_back(content.substr(start, semi == std::string_view::npos ? semi : semi - start));
            if (semi == std::string_view::npos) break;
            start = semi + 1;
        }
    }
    if (static_cast<int64_t>(items.size()) != mSize) {
        mSize = 0; // a count mismatch empties the vector without an error
        return;
    }
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string item = FixDecimalSeparator(items[i]);
        // An item that is not numeric leaves 0 in its slot.
        if (vb::IsNumeric(item)) mSamples[i] = vb::CDbl(item);
    }
}
