// What the main window and the exposure display ask of the waveform chart: the interface lives
// with the chart (chart/ cannot include the application), under the same name.
#pragma once

#include "chart/chart_view.h"
