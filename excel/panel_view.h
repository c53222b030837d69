// What the spreadsheet export needs of the main window's panel and chart; the window implements
// it with its controls, tests with plain members.
#pragma once

#include <cstdint>
#include <string>

namespace excel {

class PanelView {
  public:
    virtual ~PanelView() = default;
    // The texts of the selected book and sheet entries (strBook, strSheet).
    virtual std::string strBook() = 0;
    virtual std::string strSheet() = 0;
    virtual std::string startCellBoxText() = 0;
    virtual void setStartCellBoxText(const std::string& text) = 0;
    // An invalid start cell: the focus goes to the box and its whole text is selected.
    virtual void selectStartCellBox() {}
    // The status bar's progress bar.
    virtual void showProgress(int32_t /*min*/, int32_t /*max*/, int32_t /*value*/) {}
    virtual void setProgress(int32_t /*value*/) {}
    virtual void hideProgress() {}
    virtual void setMousePointer(int32_t /*pointer*/) {} // 11 hourglass, 0 default
    // The Measure menu's high-bandwidth mark.
    virtual bool highBandwidth() { return false; }
};

// Which curves the main window's waveform chart shows.
class CurveChoice {
  public:
    virtual ~CurveChoice() = default;
    virtual bool DrawKvp() const { return true; }
    virtual bool DrawRadiation() const { return true; }
    virtual bool DrawmA() const { return false; }
};

} // namespace excel
