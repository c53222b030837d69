/*
 * Checks that the binder finds the library's exports by name, and that binding a missing export
 * throws an error naming it.
 */
#include "platform/quillon_binder.h"

#include <gtest/gtest.h>

TEST(QuillonBinder, bindsExportsByNameFromTheProgramFolder) {
    EXPECT_EQ(quillon::checkAvailable(), "");
    const uint8_t data[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(quillon::auxCRC16(data, 0, 9), 0x29B1);
    // A count of 33 is expected to give -4, which is -8 shifted right by one with its sign kept.
    EXPECT_EQ(quillon::auxRshift(-8, 33), -4);
}

TEST(QuillonBinder, missingExportIsAClearError) {
    try {
        quillon::bind("auxNoSuchFunction");
        FAIL() << "expected BindError";
    } catch (const quillon::BindError& e) {
        EXPECT_NE(std::string(e.what()).find("auxNoSuchFunction"), std::string::npos);
    }
}
