// Every exposure comes back from a log file as it was received and shown: the same exposures in
// the same error states, with the same values, waveforms, comments and times. For records with
// binary waveforms, records in error states, light records, damaged elements of other programs,
// and the files of earlier versions, which read as they always did.
#include "model/context.h"
#include "model/data.h"
#include "model/exposure.h"
#include "model/log_xml.h"
#include "model/values.h"
#include "model/xml_text.h"
#include "support/record_builder.h"
#include "support/same_exposure.h"
#include "support/scripted_prompt.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using recordbuilder::readFixture;
using namespace std::string_literals;

namespace {

struct LogRoundTrip : ::testing::Test {
    TempDir dir;
    ScriptedPrompt prompt;
    ProgramContext ctx;

    LogRoundTrip() {
        ctx.prompt = &prompt;
        vb::setClock([] { return vb::DateSerial(2026, 3, 4) + vb::TimeSerial(13, 14, 15); });
    }
    ~LogRoundTrip() override { vb::setClock(nullptr); }

    std::unique_ptr<clsData> open(const std::string& path) {
        auto log = std::make_unique<clsData>(ctx);
        log->FileName(path);
        for (int32_t left = log->LoadDataFromFile(); left >= 1;)
            left = log->LoadExpFromFile(true);
        return log;
    }
    std::string save(clsData& log, const std::string& name) {
        log.FileName(dir.file(name));
        EXPECT_TRUE(log.SaveDataToFile());
        return TempDir::read(dir.file(name));
    }
    // Saved, opened again: every exposure as it was; saved again: the same bytes.
    void expectRoundTrip(clsData& log) {
        const std::string first = save(log, "first.xml");
        auto back = open(dir.file("first.xml"));
        EXPECT_TRUE(back->LoadedWhole());
        ASSERT_EQ(back->ExpCount(), log.ExpCount());
        for (int32_t i = 1; i <= log.ExpCount(); ++i)
            EXPECT_EQ(sameexposure::difference(*log.Exposure(i), *back->Exposure(i)), "") << "exposure " << i;
        EXPECT_EQ(save(*back, "second.xml"), first);
        // Bytes that would leave the file no longer XML stand in it only as references.
        for (const char c : first)
            ASSERT_FALSE(logxml::UnwritableByte(static_cast<unsigned char>(c))) << static_cast<int>(c);
        EXPECT_TRUE(prompt.calls.empty()) << prompt.texts().front();
    }
};

std::string noise(const std::string& record, const std::string& what) {
    return what + record;
}

TEST_F(LogRoundTrip, everyKindOfRecordComesBackAsItWasReceived) {
    const std::string rf = readFixture("record_v600_rf.txt");
    const std::string light = readFixture("record_v600_light.txt");
    struct Case {
        const char* what;
        std::string record;
        bool error;
    };
    const std::vector<Case> cases = {
        {"binary waveforms under a checksum", readFixture("record_v123_mammography.txt"), true},
        {"binary bytes that XML does not allow", readFixture("record_v123_rf_binary_control_bytes.txt"),
         false},
        {"noise with \"<Checksum T\" ahead: NAKed in the checksum state", noise(rf, "<Checksum T=\"x\"\r\n"),
         true},
        {"the record sent again", rf, false},
        {"the same noise ahead of a light record", noise(light, "<Checksum T\r\n"), true},
        {"a light record of three readings", light, false},
        {"a wrong checksum", readFixture("record_v600_wrong_checksum.txt"), true},
        {"no end tag", readFixture("record_v600_missing_end_tag.txt"), true},
        {"a tag left open after the record", rf + "<Settings TrigDelay=\"5\"", false},
        {"the log's own tags in the record", rf + "</Comment></TavoExposure>", false},
        {"a format too new to decode", recordbuilder::withRootAttribute(rf, "TavoFormat", "3.0"), true},
        {"layout OLD", readFixture("record_old_rf.txt"), false},
    };
    auto log = std::make_unique<clsData>(ctx);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t before = log->ExpCount();
        log->ParseData(c.record, true, true);
        ASSERT_GT(log->ExpCount(), before);
        EXPECT_EQ(log->Exposure(before + 1)->error(), c.error);
        log->SetComment(before + 1, std::string("on ") + c.what);
    }
    ASSERT_EQ(log->ExpCount(), static_cast<int32_t>(cases.size()) + 2) << "one light record of three";
    EXPECT_EQ(log->Exposure(1)->VectorCount(), 2);
    expectRoundTrip(*log);
}

// Readings removed from light records stay removed: the same exposures come back, whether the
// record was received or read from a log file, and whichever reading was the first.
TEST_F(LogRoundTrip, aLightRecordWithReadingsRemovedComesBackWithoutThem) {
    const std::string light = readFixture("record_v600_light.txt");
    auto log = std::make_unique<clsData>(ctx);
    log->ParseData(light, true, true);
    log->ParseData(light, true, true);
    log->ParseData(readFixture("record_v600_rf.txt"), true, true);
    ASSERT_EQ(log->ExpCount(), 7);
    log->RemoveExposure(2); // the first record's second reading
    log->RemoveExposure(3); // the second record's first one
    log->SetComment(1, "readings 1 and 3");
    ASSERT_EQ(log->ExpCount(), 5);
    EXPECT_EQ(log->Exposure(3)->ValueIndexSelect, 2);
    expectRoundTrip(*log);

    auto back = open(dir.file("first.xml"));
    ASSERT_EQ(back->ExpCount(), 5);
    back->RemoveExposure(3); // the second record's reading 2, read from the file
    expectRoundTrip(*back);
    auto third = open(dir.file("first.xml"));
    ASSERT_EQ(third->ExpCount(), 4);
    EXPECT_EQ(third->Exposure(3)->ValueIndexSelect, 3);
    EXPECT_EQ(third->Exposure(1)->ExpComment, "readings 1 and 3");
}

// The readings attribute as the reader and the writer see it, in start tags of any shape: the
// first one counts, and only its value changes, so the other attributes read as they did.
TEST(LogXmlText, theReadingsOfAnElementAreFoundSetAndRemovedAlike) {
    const std::string plain = "<TavoExposure Date=\"d\">x</TavoExposure>";
    EXPECT_EQ(logxml::WithReadings(plain, "1 3"),
              "<TavoExposure Readings=\"1 3\" Date=\"d\">x</TavoExposure>");
    EXPECT_EQ(logxml::ReadingsOf(logxml::WithReadings(plain, "1 3")), "1 3");
    EXPECT_EQ(logxml::WithReadings(plain, ""), plain);
    const std::string twice = "<TavoExposure Readings=\"2\" Readings=\"3\" Date=\"d\">x</TavoExposure>";
    EXPECT_EQ(logxml::ReadingsOf(twice), "2");
    EXPECT_EQ(logxml::WithReadings(twice, ""),
              "<TavoExposure Readings=\"\" Readings=\"3\" Date=\"d\">x</TavoExposure>");
    EXPECT_EQ(logxml::ReadingsOf(logxml::WithReadings(twice, "")), "");
    EXPECT_EQ(logxml::ReadingsOf(logxml::WithReadings(twice, "1")), "1");
    // Junk before an attribute stays where it was: "e Date" is no Date, before and after.
    const std::string junk = "<TavoExposure e Readings=\"2\" Date=\"d\">x</TavoExposure>";
    EXPECT_EQ(GetXMLAttribute(logxml::WithReadings(junk, ""), "TavoExposure", "Date"),
              GetXMLAttribute(junk, "TavoExposure", "Date"));
    // Not in the start tag, or never closed there: none.
    EXPECT_EQ(logxml::ReadingsOf("<TavoExposure Date=\"d\"> Readings=\"2\"</TavoExposure>"), "");
    EXPECT_EQ(logxml::ReadingsOf("<TavoExposure Readings=\"2>x\"</TavoExposure>"), "");
    EXPECT_EQ(logxml::ReadingList("1 3 12"), (std::vector<int32_t>{1, 3, 12}));
    for (const char* bad : {"", "3 1", "1 1", "0", "1  3", "x", "-1", "1,3", "9999999"})
        EXPECT_TRUE(logxml::ReadingList(bad).empty()) << bad;
}

// What another program may have written: an element whose comment never ends (before elements
// with comments of their own) and NUL bytes in start tags. Whatever the first reading makes of
// such a file, the program's own file of it comes back whole.
TEST_F(LogRoundTrip, damagedElementsOfOtherProgramsComeBackWhole) {
    const std::string rf = readFixture("record_v600_rf.txt");
    const std::string kept = rf.substr(rf.find("<Tavo "), rf.rfind("</Tavo>") + 7 - rf.find("<Tavo "));
    const std::string head =
        "<?xml version='1.0'?>\r\n\r\n<!-- This file was generated by Ostrana Mirelon -->"
        "\r\n\r\n<TavoExposureLog>\r\n<FileInfo TavoFileVersion=\"1.1\" ExposureCount=\"3\"/>\r\n";
    auto element = [&](const std::string& start, const std::string& comment) {
        return start + "\r\n" + comment + "\r\n" + kept + "\r\n</TavoExposure>\r\n";
    };
    const std::string plain = "<TavoExposure Date=\"2026-01-02\" Time=\"03:04:05\">";
    struct Case {
        const char* what;
        std::string body;
        std::vector<std::string> comments; // of the exposures read
    };
    const std::vector<Case> cases = {
        {"a comment that never ends",
         element(plain, "<Comment>never ends") + element(plain, "<Comment>second</Comment>") +
             element(plain, "<Comment>third</Comment>"),
         {"", "second", "third"}},
        {"NUL bytes in start tags",
         element("<TavoExposure Date=\"2026\0-01-02\" Time=\"03:04\0:05\">"s, "<Comment>a\0b</Comment>"s) +
             element(plain, "<Comment\0>second</Comment>"s) + element(plain, "<Comment>third</Comment>"),
         {"a\0b"s, "", "third"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir::write(dir.file("other.xml"), head + c.body + "</TavoExposureLog>\r\n");
        auto log = open(dir.file("other.xml"));
        EXPECT_TRUE(log->LoadedWhole());
        ASSERT_EQ(log->ExpCount(), 3);
        for (int32_t i = 1; i <= 3; ++i) {
            EXPECT_EQ(log->Exposure(i)->ExpComment, c.comments[static_cast<size_t>(i - 1)]) << i;
            EXPECT_FALSE(log->Exposure(i)->error()) << i;
        }
        save(*log, "own.xml");
        auto own = open(dir.file("own.xml"));
        ASSERT_EQ(own->ExpCount(), 3);
        for (int32_t i = 1; i <= 3; ++i)
            EXPECT_EQ(sameexposure::difference(*log->Exposure(i), *own->Exposure(i)), "") << i;
        const std::string first = save(*own, "first.xml");
        EXPECT_EQ(save(*open(dir.file("first.xml")), "second.xml"), first);
    }
}

// Files written by earlier versions (raw comments; records escaped, a binary waveform kept as
// hex text, which no longer matches its checksum) read exactly as those versions read them, and
// their elements are written again as they stood.
TEST_F(LogRoundTrip, filesOfEarlierVersionsReadAsBefore) {
    struct Exp {
        bool error;
        int32_t type, sensor, reading, values, vectors;
        std::string comment;
    };
    const Exp rf{false, 0, 0, 0, 3, 3, "plain R/F"};
    const Exp binary{true, 6, 11, 0, 0, 0, "binary waveform <under> a checksum & more"};
    const Exp damaged{true, 6, 11, 0, 0, 0, "damaged"}, noFrame{true, 6, 11, 0, 0, 0, ""};
    const Exp old{false, 0, 11, 0, 2, 2, "old layout"};
    auto lightReadings = [](const std::string& comment) {
        std::vector<Exp> out;
        for (int32_t i = 1; i <= 3; ++i)
            out.push_back({false, 0, 4, i, 3, 0, comment});
        return out;
    };
    struct Case {
        const char* file;
        std::vector<Exp> exposures;
    };
    std::vector<Case> cases = {{"log_earlier_raw_comments.xml", {rf, binary}},
                               {"log_earlier_escaped_records.xml", {rf, binary}}};
    for (const Exp& e : lightReadings("raw <b>tags</b> & "))
        cases[0].exposures.push_back(e);
    cases[0].exposures.insert(cases[0].exposures.end(), {damaged, noFrame, old});
    for (const Exp& e : lightReadings("three readings"))
        cases[1].exposures.push_back(e);
    cases[1].exposures.insert(cases[1].exposures.end(), {{false, 0, 0, 0, 3, 3, ""}, damaged, noFrame, old});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = std::string(MIRELON_TEST_DATA) + "/" + c.file;
        auto log = open(path);
        EXPECT_TRUE(log->LoadedWhole());
        EXPECT_TRUE(prompt.calls.empty());
        ASSERT_EQ(log->ExpCount(), static_cast<int32_t>(c.exposures.size()));
        for (int32_t i = 1; i <= log->ExpCount(); ++i) {
            SCOPED_TRACE(i);
            const clsExposure& e = *log->Exposure(i);
            const Exp& x = c.exposures[static_cast<size_t>(i - 1)];
            EXPECT_EQ(e.error(), x.error);
            EXPECT_EQ(e.ErrorType(), x.type);
            EXPECT_EQ(e.ExpSensor, x.sensor);
            EXPECT_EQ(e.ValueIndexSelect, x.reading);
            EXPECT_EQ(e.Values().Count(), x.values);
            EXPECT_EQ(e.VectorCount(), x.vectors);
            EXPECT_EQ(e.ExpComment, x.comment);
            EXPECT_EQ(std::get<std::string>(e.ExpDate), "2025-11-20");
            EXPECT_EQ(std::get<std::string>(e.ExpTime), "09:30:05");
        }
        const std::string original = TempDir::read(path);
        const std::string saved = save(*log, "again.xml");
        const auto body = [](const std::string& text) { return text.substr(text.find("<TavoExposure ")); };
        EXPECT_EQ(body(saved), body(original)) << "every element written as it was read";
    }
}

// Every byte comes back from its escaped form; the escaped form holds none that XML forbids.
TEST(LogXmlText, escapingGivesBackEveryByte) {
    std::string all;
    for (int c = 0; c < 256; ++c)
        all += static_cast<char>(c);
    const std::string escaped = logxml::EscapeText(all);
    for (const char c : escaped) {
        EXPECT_FALSE(logxml::UnwritableByte(static_cast<unsigned char>(c))) << static_cast<int>(c);
        EXPECT_NE(c, '<');
        EXPECT_NE(c, '>');
    }
    EXPECT_NE(escaped.find("&#xE000;&#xE001;"), std::string::npos);
    EXPECT_NE(escaped.find("\t\n&#xE00B;&#xE00C;\r&#xE00E;"), std::string::npos);
    EXPECT_NE(escaped.find("&#xE081;"), std::string::npos);
    EXPECT_EQ(logxml::UnescapeText(escaped), all);
    EXPECT_TRUE(logxml::NeedsEscape(std::string(1, '\0')));
    EXPECT_FALSE(logxml::NeedsEscape(readFixture("record_v600_rf.txt")));
    // Only references to the bytes escaped are turned back; other text stays as it was written.
    EXPECT_EQ(logxml::UnescapeText("&#xE041; &#xE0; &#x1; &#xE001"), "&#xE041; &#xE0; &#x1; &#xE001");
}

} // namespace
