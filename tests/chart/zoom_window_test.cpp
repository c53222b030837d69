// Zoom and pan over the time axis as sequences of steps: where the window ends up after each.
#include "chart/zoom_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Step {
    char op; // 'i' zoom in, 'o' zoom out (steps 0), 'r' pan right, 'l' pan left, 'u' unzoom all
    int32_t start, rows;
};

struct Sequence {
    std::string name;
    ZoomWindow from;
    std::vector<Step> steps;
};

TEST(ZoomWindow, stepSequencesLeaveTheWindowWhereExpected) {
    const Sequence cases[] = {
        {"three in and a pan right",
         {0, 0, 1000},
         {{'i', 100, 800}, {'i', 180, 640}, {'i', 244, 512}, {'r', 295, 512}}},
        {"out of an unzoomed view changes nothing", {0, 0, 1000}, {{'o', 0, 1000}, {'o', 0, 1000}}},
        {"in then out returns to the whole", {0, 0, 1000}, {{'i', 100, 800}, {'o', 20, 960}, {'o', 0, 1000}}},
        // 12.5 + 10 rounds to the even 22; the next step would leave 80 rows: 100 rows at the old start.
        {"the floor of 100 rows keeps the old start", {10, 125, 1000}, {{'i', 22, 100}, {'i', 22, 100}}},
        {"pans stop at the end",
         {850, 100, 1000},
         {{'r', 860, 100},
          {'r', 870, 100},
          {'r', 880, 100},
          {'r', 890, 100},
          {'r', 900, 100},
          {'r', 900, 100}}},
        {"pans stop at the start", {15, 100, 1000}, {{'l', 5, 100}, {'l', 0, 100}, {'l', 0, 100}}},
        {"a zoom out near the end stays inside", {880, 120, 1000}, {{'o', 856, 144}}},
        {"unzoom all", {244, 512, 1000}, {{'u', 0, 1000}}},
        // Shorter waveforms than the floor: the window never outgrows the data.
        {"50 rows stay 50 rows", {0, 0, 50}, {{'i', 0, 50}, {'o', 0, 50}, {'i', 0, 50}}},
        {"110 rows: one step in is held at 100", {0, 0, 110}, {{'i', 0, 100}, {'r', 10, 100}, {'l', 0, 100}}},
        {"nothing to show", {0, 0, 0}, {{'i', 0, 0}, {'o', 0, 0}}},
    };
    for (const Sequence& s : cases) {
        ZoomWindow w = s.from;
        int n = 0;
        for (const Step& step : s.steps) {
            switch (step.op) {
            case 'i':
                zoomStep(w, 1);
                break;
            case 'o':
                zoomStep(w, 0);
                break;
            case 'r':
                panStep(w, 120);
                break;
            case 'l':
                panStep(w, -120);
                break;
            default:
                unzoomAll(w);
                break;
            }
            ++n;
            EXPECT_EQ(w.ZoomStart, step.start) << s.name << ", step " << n;
            EXPECT_EQ(w.ZoomRows, step.rows) << s.name << ", step " << n;
            EXPECT_LE(w.ZoomStart + w.ZoomRows, w.TotalRows) << s.name << ", step " << n;
            EXPECT_GE(w.ZoomStart, 0) << s.name << ", step " << n;
        }
    }
}

TEST(ZoomWindow, isZoomedOnlyForAPartOfTheData) {
    EXPECT_FALSE((ZoomWindow{0, 0, 1000}).IsZoomed());
    EXPECT_FALSE((ZoomWindow{0, 1000, 1000}).IsZoomed());
    EXPECT_TRUE((ZoomWindow{0, 800, 1000}).IsZoomed());
    EXPECT_FALSE((ZoomWindow{0, 100, 0}).IsZoomed());
}

} // namespace
