// Waveform payloads: DataStream byte streams with gain markers, and the DataArray formats.
#include "model/exposure.h"
#include "model/vector.h"
#include "platform/numbers.h"
#include "support/record_builder.h"

#include <gtest/gtest.h>

using recordbuilder::hexOf;

namespace {

// owner is the exposure each vector points to, and its ratios scale the samples: index 0 is 1.0, 1
// is 1.5, 2 is 2.0, 7 is 3.0, and 3 to 6 are 0. The mAs channel uses GainRatios_mAs, whose index 0
// is 10.0.
class RecordVector : public ::testing::Test {
  protected:
    void SetUp() override {
        vb::setDecimalSeparator('.');
        owner.GainRatios = {1.0, 1.5, 2.0, 0, 0, 0, 0, 3.0};
        owner.GainRatios_mAs = {10.0, 0, 0, 0, 0, 0, 0, 0};
    }
    // hexOf turns the raw payload bytes into hex text, so each test writes bytes while Parse450
    // reads hex; the string Parse450 returns is dropped.
    clsVector stream(const std::string& type, const std::string& size, const std::string& payloadBytes) {
        clsVector v;
        v.Exposure = &owner;
        v.Parse450("<DataStream Type=\"" + type + "\" Size=\"" + size + "\">" + hexOf(payloadBytes) +
                   "</DataStream>");
        return v;
    }
    // The content goes in unchanged: hex text for the ASCII formats, raw bytes for the binary one.
    // The element text that Parse returns is handed back through result when asked for.
    clsVector array(const std::string& attributes, const std::string& content,
                    std::string* result = nullptr) {
        clsVector v;
        v.Exposure = &owner;
        const std::string r = v.Parse("<DataArray " + attributes + ">" + content + "</DataArray>");
        if (result) *result = r;
        return v;
    }
    clsExposure owner;
};

} // namespace

TEST_F(RecordVector, streamSamplesTakeTheCurrentGainIndex) {
    // Trace: 0x10 = 16 at gain index 0 gives 16 × 4 × 1.0 = 64. FF 02 sets gain index 2, so 0x20
    // gives 32 × 4 × 2.0 = 256. FF FF is a sample of 255, not a marker: 255 × 4 × 2.0 = 2040.
    // Values has one more slot, index Size, holding 0.
    const clsVector v = stream("WfsS1", "3", std::string("\x10\xFF\x02\x20\xFF\xFF", 6));
    EXPECT_EQ(v.DataType, channel::S1);
    EXPECT_EQ(v.DataFormat, waveformat::Stream);
    EXPECT_EQ(v.Size(), 3);
    EXPECT_EQ(v.Values(), (std::vector<double>{64, 256, 2040, 0}));
    EXPECT_EQ(v.GainIndex(0), 0);
    EXPECT_EQ(v.GainIndex(1), 2);
    EXPECT_EQ(v.GainIndex(2), 2);
    EXPECT_EQ(v.GainVal(1), 2.0);
    EXPECT_FALSE(owner.error());
}

TEST_F(RecordVector, gainMarkerAboveSevenMeansSeven) {
    // FF 09 asks for index 9, which is taken as 7, so the sample 5 gives 5 × 4 × GainRatios[7] = 5
    // × 4 × 3.0 = 60.
    const clsVector v = stream("WfsS2", "1", std::string("\xFF\x09\x05", 3));
    EXPECT_EQ(v.GainIndex(0), 7);
    EXPECT_EQ(v.value(0), 5 * 4 * 3.0);
}

TEST_F(RecordVector, streamChannelsAndTheirGainRatios) {
    EXPECT_EQ(stream("WfsS3", "1", "\x01").DataType, channel::S3);
    // Type names are matched with their case, so "wfss1" is no known channel.
    EXPECT_EQ(stream("wfss1", "1", "\x01").DataType, channel::Other);
    const clsVector mas = stream("WfsS1_mAs", "1", "\x02");
    EXPECT_EQ(mas.DataType, channel::mAs);
    // The mAs channel scales by GainRatios_mAs: 2 × 4 × 10.0 = 80.
    EXPECT_EQ(mas.value(0), 2 * 4 * 10.0);
    EXPECT_EQ(mas.Name, "WfsS1_mAs");
}

TEST_F(RecordVector, streamSampleCount) {
    // Three bytes for a declared size of 2 means more samples than declared, so the vector is
    // emptied and the owner is marked damaged.
    const clsVector tooMany = stream("WfsS1", "2", "\x01\x02\x03");
    EXPECT_EQ(tooMany.Size(), 0);
    EXPECT_EQ(tooMany.Values(), (std::vector<double>{0}));
    EXPECT_EQ(owner.ErrorType(), 5);
    EXPECT_TRUE(owner.error());
    EXPECT_EQ(owner.ErrorString(), "Error in exposure data");
    EXPECT_EQ(owner.ErrorComment(), "There was an error in the exposure data received.");

    // A fresh exposure is used because owner already carries the error above. The payload "07" is
    // written as hex directly: 7 × 4 × 1.0 = 28, and the samples not sent stay 0 without an error.
    clsExposure fresh;
    fresh.GainRatios[0] = 1;
    clsVector fewer;
    fewer.Exposure = &fresh;
    fewer.Parse450("<DataStream Type=\"WfsS1\" Size=\"2\">07</DataStream>");
    EXPECT_EQ(fewer.Values(), (std::vector<double>{28, 0, 0}));
    EXPECT_FALSE(fresh.error());
}

TEST_F(RecordVector, streamEndingInsideAGainMarkerIsDamagedNotReadPastItsEnd) {
    // The last byte FF starts a gain marker whose index byte never comes, so the stream counts as
    // damaged.
    const clsVector v = stream("WfsS1", "4", "\x01\xFF");
    EXPECT_EQ(v.Size(), 0);
    EXPECT_EQ(owner.ErrorType(), 5);
}

TEST_F(RecordVector, missingOrNonNumericSizeGivesAnEmptyVectorWithoutError) {
    // A missing, non-numeric or zero size leaves the vector empty, Parse450 returns an empty
    // string, and no error is raised.
    for (const char* tag : {"<DataStream Type=\"WfsS1\">0102</DataStream>",
                            "<DataStream Type=\"WfsS1\" Size=\"x\">0102</DataStream>",
                            "<DataStream Type=\"WfsS1\" Size=\"0\">0102</DataStream>"}) {
        clsVector v;
        v.Exposure = &owner;
        EXPECT_EQ(v.Parse450(tag), "");
        EXPECT_EQ(v.Size(), 0);
        EXPECT_EQ(v.Values(), (std::vector<double>{0}));
    }
    EXPECT_FALSE(owner.error());
}

TEST_F(RecordVector, sampleWordLayouts) {
    // Layout A, low byte first: 10 0B -> magnitude 784, gain index 1.
    const clsVector a =
        array("Type=\"Tavo_WaveformData_Channel1\" Format=\"Tavo_SampleAndGain_Ascii\" Size=\"1\"", "100B");
    EXPECT_EQ(a.DataFormat, waveformat::SampleAndGainAscii);
    EXPECT_EQ(a.GainIndex(0), 1);
    EXPECT_EQ(a.value(0), 784 * 1.5);
    // Layout B, high byte first: 25 10 -> magnitude 1296, gain index 2.
    const clsVector b =
        array("Type=\"Tavo_WaveformData_Channel2\" Format=\"Tavo_SampleAndGain\" Size=\"1\"", "2510");
    EXPECT_EQ(b.DataType, channel::S2);
    EXPECT_EQ(b.GainIndex(0), 2);
    EXPECT_EQ(b.value(0), 1296 * 2.0);
    // Int16: 81 00 is -256, stored as 0; 01 00 with GainIndex 2 is 256 * 2.
    const clsVector c = array("Type=\"S\" Format=\"Int16\" Size=\"2\" GainIndex=\"2\"", "81000100");
    EXPECT_EQ(c.DataType, channel::SData);
    // With GainIndex 2, the sample 256 gives 256 × 2.0 = 512, the negative sample gives 0, and the
    // last slot stays 0.
    EXPECT_EQ(c.Values(), (std::vector<double>{0, 512, 0}));
    // A negative layout A sample is stored as 0.
    EXPECT_EQ(array("Format=\"Tavo_SampleAndGain_Ascii\" Size=\"1\"", "1004").value(0), 0);
    EXPECT_FALSE(owner.error());
}

TEST_F(RecordVector, binaryArrayDecodesLikeItsAsciiFormAndIsRewrittenAsIt) {
    std::string rewritten;
    const clsVector bin =
        array("Type=\"Tavo_WaveformData_Channel1\" Format=\"Tavo_SampleAndGain_Binary\" Size=\"2\"",
              std::string("\x10\x0B\xFF\x02", 4), &rewritten);
    EXPECT_EQ(rewritten, "<DataArray Type=\"Tavo_WaveformData_Channel1\" Format=\"Tavo_SampleAndGain_Ascii\" "
                         "Size=\"2\">100BFF02</DataArray>");
    std::string unchanged;
    const clsVector asc =
        array("Type=\"Tavo_WaveformData_Channel1\" Format=\"Tavo_SampleAndGain_Ascii\" Size=\"2\"",
              "100BFF02", &unchanged);
    EXPECT_EQ(bin.Values(), asc.Values());
    EXPECT_EQ(unchanged, "<DataArray Type=\"Tavo_WaveformData_Channel1\" Format=\"Tavo_SampleAndGain_Ascii\" "
                         "Size=\"2\">100BFF02</DataArray>");
    // Without a size the element comes back unchanged.
    std::string noSize;
    array("Format=\"Tavo_SampleAndGain_Binary\"", "\x10\x0B", &noSize);
    EXPECT_EQ(noSize, "<DataArray Format=\"Tavo_SampleAndGain_Binary\">\x10\x0B</DataArray>");
}

TEST_F(RecordVector, arrayPayloadShorterThanItsSizeIsASampleCountError) {
    const struct {
        const char* attributes;
        std::string content;
    } cases[] = {
        {"Format=\"Tavo_SampleAndGain_Binary\" Size=\"3\"", std::string("\x10\x0B\x10\x0B", 4)},
        {"Format=\"Tavo_SampleAndGain_Ascii\" Size=\"3\"", "100B100B10"},
        {"Format=\"Tavo_SampleAndGain\" Size=\"3\"", "25102510"},
        {"Format=\"Int16\" Size=\"2\"", "0100010001"}, // Int16 needs exactly 2 x Size bytes
    };
    // Each case falls short: 4 bytes for 3 two-byte samples; 10 and 8 hex characters where 12 are
    // needed; and for Int16, 5 bytes where exactly 4 must be. A fresh exposure per case keeps each
    // error apart.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        clsExposure e;
        e.GainRatios[0] = 1;
        clsVector v;
        v.Exposure = &e;
        v.Parse(std::string("<DataArray ") + c.attributes + ">" + c.content + "</DataArray>");
        EXPECT_EQ(v.Size(), 0);
        EXPECT_EQ(v.Values(), (std::vector<double>{0}));
        EXPECT_EQ(e.ErrorType(), 5);
    }
}

TEST_F(RecordVector, binaryPayloadStopsAtItsOwnEndTag) {
    // Two declared samples, but the element holds two bytes: what follows its end tag is not read.
    clsVector v;
    v.Exposure = &owner;
    v.Parse("<DataArray Format=\"Tavo_SampleAndGain_Binary\" Size=\"2\">\x10\x0B</DataArray><Next>");
    EXPECT_EQ(owner.ErrorType(), 5);
}

TEST_F(RecordVector, csvAndUndecodedFormats) {
    // CSV parts are split on ";", a comma works as the decimal point, and "x" gives 0. Unlike in
    // the sample word formats, a negative value is kept.
    const clsVector csv = array("Format=\"CSV_Float\" Size=\"3\"", "1,5;2;x");
    EXPECT_EQ(csv.DataFormat, waveformat::CsvFloat);
    EXPECT_EQ(csv.Values(), (std::vector<double>{1.5, 2, 0, 0}));
    const clsVector negative = array("Format=\"CSV_Float\" Size=\"1\"", "-2.5");
    EXPECT_EQ(negative.value(0), -2.5);
    // Two parts for a size of 3 leave the vector empty without marking an error.
    const clsVector wrongCount = array("Format=\"CSV_Float\" Size=\"3\"", "1;2");
    EXPECT_EQ(wrongCount.Values(), (std::vector<double>{0}));
    EXPECT_FALSE(owner.error());
    // An unknown format name is taken as UInt16 but not decoded: Size 4 gives five zero slots.
    const clsVector unknown = array("Format=\"Fancy\" Size=\"4\"", "01020304");
    EXPECT_EQ(unknown.DataFormat, waveformat::UInt16);
    EXPECT_EQ(unknown.Values(), (std::vector<double>(5, 0.0)));
    EXPECT_EQ(array("Format=\"uInt8\" Size=\"1\"", "01").DataFormat, waveformat::UInt8);
}

TEST_F(RecordVector, faultsThatTheDecoderDoesNotCheckAreRaised) {
    // The old program's 16-bit counts: larger arrays are refused with an overflow.
    EXPECT_THROW(array("Format=\"Tavo_SampleAndGain\" Size=\"16384\"", "00"), vb::Overflow);
    EXPECT_THROW(array("Format=\"Tavo_SampleAndGain_Ascii\" Size=\"8192\"", "00"), vb::Overflow);
    EXPECT_THROW(array("Format=\"Int16\" Size=\"1\" GainIndex=\"8\"", "0100"), std::out_of_range);
    EXPECT_THROW(stream("WfsS1", "32768", "\x01"), vb::Overflow);
    EXPECT_THROW(stream("WfsS1", "-1", "\x01"), std::out_of_range);
}

TEST_F(RecordVector, accessorsAndSetters) {
    clsVector v;
    v.Exposure = &owner;
    // Size(3) makes slots 0 to 3, so Values has 4 entries and value(4) is out of range; Values({1,
    // 2}) sets Size to 1.
    v.Size(3);
    EXPECT_EQ(v.Values(), (std::vector<double>(4, 0.0)));
    v.value(3, 7);
    v.GainIndex(3, 2.5); // rounds half to even: gain index 2
    EXPECT_EQ(v.GainVal(3), 2.0);
    EXPECT_THROW(v.value(4), std::out_of_range);
    EXPECT_THROW(v.GainIndex(-1), std::out_of_range);
    v.Values({1, 2});
    EXPECT_EQ(v.Size(), 1);
    EXPECT_EQ(v.value(1), 2);
    // Size(40000) is past the 16-bit limit and overflows, as it does in the parsers.
    EXPECT_THROW(v.Size(40000), vb::Overflow);
}
