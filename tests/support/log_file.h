// A log file as Save writes it, for tests that open, append to or replace one.
#pragma once

#include "model/context.h"
#include "model/data.h"
#include "scripted_prompt.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

// Saves n copies of record as the log file path; returns the file's bytes.
inline std::string writeLogFile(const std::string& path, const std::string& record, int n) {
    ProgramContext ctx;
    ScriptedPrompt quiet;
    ctx.prompt = &quiet;
    clsData log(ctx);
    for (int i = 0; i < n; ++i)
        log.ParseData(record);
    log.FileName(path);
    EXPECT_TRUE(log.SaveDataToFile()) << path;
    return TempDir::read(path);
}

// The same log for n copies, written from one saved exposure repeated: for logs too long to build
// exposure by exposure (every copy has the first one's time).
inline void writeLongLogFile(const std::string& path, const std::string& record, int n) {
    const std::string one = writeLogFile(path, record, 1);
    const std::string endTag = "</TavoExposure>\r\n";
    const size_t start = one.find("<TavoExposure ");
    const size_t end = one.find(endTag, start);
    ASSERT_NE(end, std::string::npos) << path;
    const std::string element = one.substr(start, end + endTag.size() - start);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << one.substr(0, start);
    for (int i = 0; i < n; ++i)
        out << element;
    out << one.substr(end + endTag.size());
    ASSERT_TRUE(out.flush()) << path;
}
