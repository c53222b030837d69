// One waveform of an exposure: channel, samples and the gain index of every sample, with the
// decoders of the two waveform payloads of exposure records (DataArray and DataStream).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class clsExposure;

// Channel codes (DataType).
namespace channel {
constexpr int32_t S1 = 0;
constexpr int32_t S2 = 1;
constexpr int32_t S3 = 2;
constexpr int32_t mAs = 3; // scaled with the mA/mAs gain ratios
constexpr int32_t SData = 4;
constexpr int32_t Other = 5;
} // namespace channel

// Format codes (DataFormat).
namespace waveformat {
constexpr int32_t SampleAndGainBinary = 0;
constexpr int32_t SampleAndGainAscii = 1;
constexpr int32_t SampleAndGain = 2;
constexpr int32_t CsvFloat = 3;
constexpr int32_t UInt8 = 4;
constexpr int32_t UInt16 = 5; // also every unknown Format text
constexpr int32_t UInt32 = 6;
constexpr int32_t Int8 = 7;
constexpr int32_t Int16 = 8;
constexpr int32_t Int32 = 9;
constexpr int32_t Stream = 10; // a DataStream
} // namespace waveformat

class clsVector {
  public:
    std::string Name;                // the element's Type attribute
    int32_t DataType = 0;            // channel code
    int32_t DataFormat = 0;          // format code
    clsExposure* Exposure = nullptr; // the owner; set before decoding, never owning

    // Samples and gain indexes 0..Size; an index outside throws std::out_of_range.
    double value(int32_t n) const;
    void value(int32_t n, double val);
    // The owner's gain ratio of sample n's gain index (rounded half to even).
    double GainVal(int32_t n) const;
    double GainIndex(int32_t n) const;
    void GainIndex(int32_t n, double val);
    // Both arrays get indexes 0..data, all 0; data must fit in 16 bits (vb::Overflow) and not be
    // negative (std::out_of_range).
    void Size(int32_t data);
    int32_t Size() const { return mSize; }
    // Replaces the samples by a copy of data (Size becomes its upper index); gain indexes stay.
    void Values(const std::vector<double>& data);
    std::vector<double> Values() const { return mSamples; }

    // Decodes the first DataStream element of s. Faults of the sample count or of the gain-marker
    // stream go to the owner's error state (type 5) and leave the vector empty. Returns "".
    std::string Parse450(std::string_view s);
    // Decodes the first DataArray element of s. Returns the element rewritten in the ascii format
    // when it came in the binary one (with a size above 0), else s unchanged.
    std::string Parse(std::string_view s);

  private:
    void readDeclaredSize(const std::string& tag);
    void setEmpty();
    void sampleCountFault();
    double ratio(int32_t gainIndex) const;
    double streamRatio(int32_t gainIndex) const;
    template <typename Word> void decodeWords(const std::vector<uint8_t>& bytes, Word word);
    void decodeLayoutA(const std::vector<uint8_t>& bytes);
    void decodeLayoutB(const std::vector<uint8_t>& bytes);
    void decodeInt16(const std::vector<uint8_t>& bytes);
    void decodeCsv(std::string_view content);

    std::vector<double> mSamples;
    std::vector<double> mGainIndexes;
    int16_t mSize = 0;
    int32_t mElementGainIndex = 0;
};
