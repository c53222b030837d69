// What every decoded record keeps as its text: the Tavo element, from its start tag to its end tag.
#pragma once

#include "model/exposure.h"

#include <gtest/gtest.h>

#include <string>

inline void expectKeptText(const clsExposure& e) {
    const std::string kept = e.ExposureData();
    EXPECT_EQ(kept.rfind("<Tavo ", 0), 0u) << kept.substr(0, 30);
    EXPECT_TRUE(kept.ends_with("</Tavo>"));
}
