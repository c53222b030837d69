// The CSV export: one line per exposure by its output format, then the optional items.
#include "model/context.h"
#include "model/data.h"
#include "model/exposure.h"
#include "model/log_csv.h"
#include "model/values.h"
#include "support/record_builder.h"
#include "support/scripted_prompt.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using recordbuilder::readFixture;

namespace {

// Each test gets a point as decimal separator and a fixed clock, so numbers and stamped dates are
// known. The destructor puts the real clock back. Prompts go to ScriptedPrompt, whose calls are
// counted.
struct CsvFixture : ::testing::Test {
    ProgramContext ctx;
    ScriptedPrompt prompt;
    clsData log{ctx};

    CsvFixture() {
        ctx.prompt = &prompt;
        vb::setDecimalSeparator('.');
        vb::setClock([] { return vb::DateSerial(2026, 3, 4) + vb::TimeSerial(13, 14, 15); });
    }
    ~CsvFixture() override { vb::setClock(nullptr); }

    // The lines of the export, without their CR LF.
    std::vector<std::string> lines() const {
        // This splits the text at each CR LF. Afterwards start must equal the size, otherwise a
        // line lacks its CR LF. For a CR LF b CR LF, the lines are a and b, and start ends at 6.
        const std::string all = log.AsCSV();
        std::vector<std::string> out;
        size_t start = 0;
        for (size_t p = all.find("\r\n"); p != std::string::npos; p = all.find("\r\n", start)) {
            out.push_back(all.substr(start, p - start));
            start = p + 2;
        }
        EXPECT_EQ(start, all.size()) << "every line ends with CR LF";
        return out;
    }
    // An exposure of the given sensor with values, as a record of an older sensor would give.
    void addByHand(int32_t sensorCode, std::initializer_list<std::array<const char*, 3>> values) {
        // Parsing x gives a damaged exposure. Its error is cleared and its sensor, context and
        // firmware are set by hand. Each triple of type, unit and text is then parsed as a Value
        // element into its values.
        log.ParseData("x");
        auto& e = *log.data.back();
        e.ExpSensor = sensorCode;
        e.error(false);
        e.context = &ctx;
        e.ExpTavoFirmwareMajor = 6;
        for (const auto& v : values) {
            auto value = std::make_shared<clsValue>();
            value->ParseTo(
                std::string("<Value Type=\"") + v[0] + "\" Unit=\"" + v[1] + "\">" + v[2] + "</Value>", e);
            e.Values().Add(value);
        }
    }
};

// Each built-in format writes a fixed number of cells, empty where a value is missing. Values are
// converted to the format's units: 0.01 Gy becomes 10 mGy and 0.002 Gy/s becomes 2 mGy/s. An
// unknown sensor writes every value it has, and with no values it gives an empty line.
TEST_F(CsvFixture, oneLinePerBuiltInFormat) {
    log.ParseData(readFixture("record_v600_rf.txt"));          // __rf_default__
    log.ParseData(readFixture("record_v600_mammography.txt")); // __rf_default__
    log.ParseData(readFixture("record_v600_mas.txt"));         // __mas_default__
    log.ParseData(readFixture("record_v600_light.txt"));       // __light_default__, three readings
    addByHand(sensor::CTDose, {{"Dose", "Gy", "0.01"}, {"Temperature", "C", "21.5"}});
    addByHand(sensor::SurveyRF, {{"DoseRate", "Gy/s", "0.002"}});
    addByHand(sensor::None, {{"kV", "kV", "70"}, {"Odd", "u", "3"}});
    addByHand(sensor::None, {});
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "80.5;kV;1.234;mGy;;;0.1;s;;;;;;;;;;;;",   // R/F
                           "28.1;kV;0.5;mGy;;;;;;;;;;;;;0.35;mmAl;;", // mammography: the R/F format
                           "12.5;mAs;250;mA;12.5;mAs;;;;",            // mAs twice
                           "120.5;lx;;;;;;;;",                        // light, reading 1
                           "130;lx;;;;;;;;",                          // reading 2
                           "140.25;lx;;;;;;;;",                       // reading 3
                           "10;mGy;21.5;C;;",                         // CT
                           ";;2;mGy/s;;;;",                           // survey
                           "70;kV;3;u",                               // unknown sensor: every value
                           "",                                        // unknown sensor, no values
                       }));
}

// Optional items follow the format cells in this order: number, serial, date, time, then the
// comment if there is one. The R/F line shows the record's number 17, light lines show their
// reading, and the hand-made light line shows its ValueIndex 4. An errored exposure writes its
// items first and then the error text in place of the cells. Dates come from the fixed clock.
TEST_F(CsvFixture, optionalItemsBySetting) {
    log.ParseData(readFixture("record_v600_rf.txt"));    // ExpNumber 17
    log.ParseData(readFixture("record_v600_light.txt")); // readings 1..3
    addByHand(sensor::Light, {{"Illuminance", "lx", "5"}});
    log.data.back()->Values().Item(1)->ValueIndex = 4;
    addByHand(sensor::Light, {});
    // Stopped at its checksum: no sensor, no values, so no format cells at all.
    log.ParseData(readFixture("record_v600_wrong_checksum.txt"));
    log.Exposure(1)->ExpComment = "a comment";
    const std::string rf = "80.5;kV;1.234;mGy;;;0.1;s;;;;;;;;;;;;";
    const std::string l = ";;;;;;;;";
    const std::string err = "Error: CRC Error in exposure data";

    struct Case {
        bool nr, serial, date;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {false,
         false,
         false,
         {rf + ";a comment", "120.5;lx" + l, "130;lx" + l, "140.25;lx" + l, "5;lx" + l, ";" + l, err}},
        {true,
         false,
         false,
         {rf + ";17;a comment", "120.5;lx" + l + ";1", "130;lx" + l + ";2", "140.25;lx" + l + ";3",
          "5;lx" + l + ";4", ";" + l + ";", "0;" + err}},
        {false,
         true,
         false,
         {rf + ";12345 / 67890;a comment", "120.5;lx" + l + ";12345 / 67890", "130;lx" + l + ";12345 / 67890",
          "140.25;lx" + l + ";12345 / 67890", "5;lx" + l + ";0 / 0", ";" + l + ";0 / 0", "0 / 0;" + err}},
        {false,
         false,
         true,
         {rf + ";2026-03-04;13:14:15;a comment", "120.5;lx" + l + ";2026-03-04;13:14:15",
          "130;lx" + l + ";2026-03-04;13:14:15", "140.25;lx" + l + ";2026-03-04;13:14:15",
          "5;lx" + l + ";2026-03-04;13:14:15", ";" + l + ";2026-03-04;13:14:15",
          "2026-03-04;13:14:15;" + err}},
        {true,
         true,
         true,
         {rf + ";17;12345 / 67890;2026-03-04;13:14:15;a comment",
          "120.5;lx" + l + ";1;12345 / 67890;2026-03-04;13:14:15",
          "130;lx" + l + ";2;12345 / 67890;2026-03-04;13:14:15",
          "140.25;lx" + l + ";3;12345 / 67890;2026-03-04;13:14:15",
          "5;lx" + l + ";4;0 / 0;2026-03-04;13:14:15", ";" + l + ";;0 / 0;2026-03-04;13:14:15",
          "0;0 / 0;2026-03-04;13:14:15;" + err}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "nr " << c.nr << " serial " << c.serial << " date " << c.date);
        ctx.IncludeExposureNr = c.nr;
        ctx.IncludeSerial = c.serial;
        ctx.IncludeExposureDate = c.date;
        EXPECT_EQ(lines(), c.expected);
    }
}

// A cell holding a semicolon, a quote, CR or LF is wrapped in quotes, with each inner quote
// doubled. Plain and empty text are written as they are.
TEST_F(CsvFixture, cellsThatWouldBreakTheLineAreQuoted) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain text", "plain text"},         {"a;b", "\"a;b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""}, {"two\r\nlines", "\"two\r\nlines\""},
        {"lf\nonly", "\"lf\nonly\""},         {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(logcsv::Cell(in), out) << in;
    addByHand(sensor::None, {{"kV", "kV", "70"}});
    log.Exposure(1)->ExpComment = "x;\"y\"";
    EXPECT_EQ(log.AsCSV(), "70;kV;\"x;\"\"y\"\"\"\r\n");
}

// A comment that looks like a formula is written as it is: the file's reader decides what it is,
// and Mirelon's own files hold what the user typed.
TEST_F(CsvFixture, commentsThatLookLikeFormulasStayAsWritten) {
    // Only the usual quoting applies. A leading =, + or - is kept, and the @SUM and HYPERLINK
    // cells are quoted for their semicolons and quotes.
    addByHand(sensor::None, {{"kV", "kV", "70"}});
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"=1+1", "=1+1"},
        {"+1+2", "+1+2"},
        {"-2+3", "-2+3"},
        {"@SUM(1;2)", "\"@SUM(1;2)\""},
        {"=HYPERLINK(\"http://example.org\";\"x\")", "\"=HYPERLINK(\"\"http://example.org\"\";\"\"x\"\")\""},
    };
    for (const auto& [comment, cell] : cases) {
        log.Exposure(1)->ExpComment = comment;
        EXPECT_EQ(log.AsCSV(), "70;kV;" + cell + "\r\n") << comment;
    }
}

// An empty log saves as an empty file. With a .csv name, SaveDataToFile writes the CSV text and
// clears the changed mark. A save into a missing folder fails, keeps the mark set and prompts
// once.
TEST_F(CsvFixture, savedFileAndChangedMark) {
    TempDir dir;
    log.FileName(dir.file("empty.csv"));
    EXPECT_EQ(log.AsCSV(), "");
    EXPECT_TRUE(log.SaveDataToFile());
    EXPECT_EQ(TempDir::read(dir.file("empty.csv")), "");
    addByHand(sensor::None, {{"kV", "kV", "70"}});
    ASSERT_TRUE(log.DataChanged());
    log.FileName(dir.file("one.csv"));
    EXPECT_TRUE(log.SaveDataToFile());
    EXPECT_FALSE(log.DataChanged());
    EXPECT_EQ(TempDir::read(dir.file("one.csv")), "70;kV\r\n");
    log.DataChanged(true);
    log.FileName(dir.file("missing/one.csv"));
    EXPECT_FALSE(log.SaveDataToFileCSV());
    EXPECT_TRUE(log.DataChanged());
    EXPECT_EQ(prompt.calls.size(), 1u);
}

} // namespace
