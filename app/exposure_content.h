// What the main window shows of one exposure, as plain data: the rows of the value grid, the
// tiles of the large-values view, the settings line and the comment box. The widgets only copy
// it; every rule about which text goes where lives here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class clsExposure;
class NameReplacements;
struct ProgramContext;

constexpr const char* kCommentPlaceholder = "Comment";
// The tile list holds this many tiles at most; further values get no tile.
constexpr int32_t kMaxTiles = 21;

struct LargeValueTile {
    std::string Text; // value tile: the value; message tile: the message
    std::string Unit; // value tile: drawn beside the value; not drawn for a message tile
    bool IsMessage = false;
    bool operator==(const LargeValueTile&) const = default;
};

// One row of the value grid: name, value and unit cells.
struct GridRow {
    std::string name, value, unit;
    bool filled = false;    // written: value right-aligned, unit left-aligned, both bold
    bool corrected = false; // value and unit cells on the light grey of corrected values
    bool operator==(const GridRow&) const = default;
};

struct ExposureContent {
    std::vector<GridRow> rows; // the grid's rows; unfilled rows stay empty
    std::vector<LargeValueTile> tiles;
    std::string settings; // the instrument-settings line
    std::string comment;  // the comment box
};

// Builds grid rows, tiles, settings line and comment of exposure e under the program's
// correction switches; names gives the display names (null: names as the record gives them).
ExposureContent exposureContent(const clsExposure& e, const ProgramContext& ctx,
                                const NameReplacements* names);

// The tile's unit for a value with unit text unitStr shown under displayName.
std::string tileUnit(const std::string& unitStr, const std::string& displayName);

// Which chart notice goes with e: 0 none, 1 "displayed for reference only", 2 "not displayed".
// Reads kvInRange, so it is asked after the chart has drawn the exposure.
int32_t chartNotice(const clsExposure& e, bool DisplayReferenceKv);

// The grid's tool tip over a row whose name cell reads nameCell.
std::string gridToolTip(const std::string& nameCell);

// The window caption: "Mirelon", a beta version note when the version comment says "BETA", the
// log's file name and a star for unsaved changes.
struct CaptionState {
    std::string versionComment;
    int32_t major = 0, minor = 0, revision = 0;
    bool changed = false;
    std::string fileName;
};
std::string captionText(const CaptionState& s);
