// A log file as Save writes it, for tests that open, append to or replace one.
#pragma once

#include "model/context.h"
#include "model/data.h"
#include "scripted_prompt.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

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
