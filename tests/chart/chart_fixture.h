// A waveform chart on screen (offscreen) over an exposure log of its own: exposures come from the
// record fixtures through the log, as the program receives them.
#pragma once

#include "chart/tavo_chart.h"
#include "link/qt_app.h"
#include "model/context.h"
#include "model/data.h"
#include "model/exposure.h"
#include "platform/numbers.h"
#include "support/record_builder.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>

struct ChartFixture : ::testing::Test {
    linktest::QtAppGuard app;
    ProgramContext ctx;
    clsData log{ctx};
    TavoChart chart;

    ChartFixture() {
        vb::setDecimalSeparator('.');
        chart.setLog([this]() -> const clsData* { return &log; });
        chart.setSettings(&ctx);
        chart.resize(900, 420);
        chart.show();
    }

    // The fixture received into the log and selected.
    std::shared_ptr<clsExposure> receive(const std::string& fixture) {
        log.ParseData(recordbuilder::readFixture(fixture));
        log.ExpSelected(log.ExpCount());
        return log.Exposure(log.ExpCount());
    }
    // Received and drawn.
    std::shared_ptr<clsExposure> show(const std::string& fixture, bool gainS = false) {
        auto e = receive(fixture);
        chart.DrawChart(e, gainS);
        return e;
    }
    // What the inner chart shows now, drawings over it included.
    QImage picture() { return chart.DataChart->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    ChartGeometry geometry() const { return chart.DataChart->geometryFor(chart.DataChart->size()); }
    // The pixel row where a value of a series is drawn.
    int yOf(double value, ChartAxis axis) const {
        const ChartGeometry g = geometry();
        const double lo = axis == ChartAxis::Y2 ? g.y2Min : g.yMin,
                     hi = axis == ChartAxis::Y2 ? g.y2Max : g.yMax;
        return static_cast<int>(
            std::floor(g.data.bottom() + 0.5 - (value - lo) / (hi - lo) * (g.data.height() - 1)));
    }
    // The pixel column of chart row r.
    int xOf(int32_t row) const {
        const ChartGeometry g = geometry();
        return static_cast<int>(
            std::floor(g.data.left() + (row - 0.5) * g.data.width() / chart.DataChart->RowCount()));
    }
};
