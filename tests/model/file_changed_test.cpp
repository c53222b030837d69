// Whether the log's file is still the one the log read or last wrote: what another program can do
// to it between two saves, and what does not count as a change.
#include "model/context.h"
#include "model/data.h"
#include "support/log_file.h"
#include "support/record_builder.h"
#include "support/scripted_prompt.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>

namespace {

// Sets the file's modification time to a fixed moment, as a copy keeping times would.
void setModified(const std::string& path, time_t seconds) {
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(FileChangedOnDisk, whatAnotherProgramDoesToTheFileBetweenTwoSaves) {
    struct Case {
        const char* what;
        std::function<void(const std::string& path, const TempDir& dir)> act;
        bool changed;
    };
    const std::vector<Case> cases = {
        {"nothing", [](const std::string&, const TempDir&) {}, false},
        {"written again in place, longer",
         [](const std::string& p, const TempDir&) { TempDir::write(p, TempDir::read(p) + "\r\n"); }, true},
        {"same size and contents, other time",
         [](const std::string& p, const TempDir&) { setModified(p, 1000000000); }, true},
        {"replaced by a copy with the same bytes and time",
         [](const std::string& p, const TempDir& d) {
             struct stat st {};
             ::stat(p.c_str(), &st);
             TempDir::write(d.file("copy"), TempDir::read(p));
             const struct timespec times[2] = {st.st_atim, st.st_mtim};
             ::utimensat(AT_FDCWD, d.file("copy").c_str(), times, 0);
             std::filesystem::rename(d.file("copy"), p);
         },
         true},
        {"deleted", [](const std::string& p, const TempDir&) { std::filesystem::remove(p); }, false},
    };
    const std::string record = recordbuilder::readFixture("record_v600_rf.txt");
    for (const bool opened : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (opened ? ", after an open" : ", after a save"));
            TempDir dir;
            const std::string path = dir.file("log.xml");
            ProgramContext ctx;
            ScriptedPrompt quiet;
            ctx.prompt = &quiet;
            clsData log(ctx);
            if (opened) {
                writeLogFile(path, record, 2);
                log.FileName(path);
                ASSERT_EQ(log.LoadDataFromFile(), 2);
                while (log.LoadExpFromFile(true) >= 1) {
                }
            } else {
                log.ParseData(record);
                log.FileName(path);
                ASSERT_TRUE(log.SaveDataToFile());
            }
            EXPECT_FALSE(log.FileChangedOnDisk());
            c.act(path, dir);
            EXPECT_EQ(log.FileChangedOnDisk(), c.changed);
            // Writing it makes it the log's file again.
            if (c.changed) {
                ASSERT_TRUE(log.SaveDataToFile());
                EXPECT_FALSE(log.FileChangedOnDisk());
            }
        }
    }
}

// A log knows only the file it read or wrote: another name, or one never written, is no change.
TEST(FileChangedOnDisk, aFileTheLogNeverReadOrWroteIsNoChange) {
    TempDir dir;
    ProgramContext ctx;
    ScriptedPrompt quiet;
    ctx.prompt = &quiet;
    clsData log(ctx);
    log.ParseData(recordbuilder::readFixture("record_v600_rf.txt"));
    log.FileName(dir.file("a.xml"));
    ASSERT_TRUE(log.SaveDataToFile());
    TempDir::write(dir.file("b.xml"), "another program's file");
    log.FileName(dir.file("b.xml"));
    EXPECT_FALSE(log.FileChangedOnDisk()) << "the user chose this name himself";
    TempDir::write(dir.file("a.xml"), "changed");
    log.FileName(dir.file("a.xml"));
    EXPECT_FALSE(log.FileChangedOnDisk()) << "forgotten with the name";
}

} // namespace
