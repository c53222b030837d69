// The check boxes and option buttons of every dialog read at a glance on the dark background:
// ticked or chosen ones carry a mark far from their box's colour, the others none. With
// MIRELON_SCREENSHOT_DIR set to a folder the dialogs' pictures are written there (the README's
// docs/settings-dialog.png, docs/fdd-dialog.png and docs/instrument-settings-*.png are made this way).
#include "main_window_fixture.h"

#include "app/fdd_dialog.h"
#include "app/settings_dialog.h"
#include "app/settings_file.h"
#include "link/calibration_warning.h"
#include "link/tab_strip.h"
#include "link/tavo_settings_dialog.h"
#include "model/context.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace {

struct Indicator {
    bool on = false;
    bool enabled = true; // a disabled one is drawn dimmer: half the differences will do
    int box = 0;         // the grey level of its inside
    int farthest = 0;    // the largest difference of a pixel inside from that level
};

// The indicators of the dialog's check boxes and option buttons, read from its picture.
std::vector<Indicator> indicators(QWidget* dialog) {
    const QImage shot = dialog->grab().toImage();
    std::vector<Indicator> found;
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
        const bool radio = qobject_cast<QRadioButton*>(b) != nullptr;
        if ((!radio && !qobject_cast<QCheckBox*>(b)) || !b->isVisible()) continue;
        QStyleOptionButton opt;
        opt.initFrom(b);
        const QRect r = b->style()->subElementRect(
            radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &opt, b);
        // Inside the outline; a round one by the square within its circle.
        const int inset = radio ? r.width() / 5 + 1 : 2;
        const QRect in(b->mapTo(dialog, r.topLeft()) + QPoint(inset, inset),
                       r.size() - QSize(2 * inset, 2 * inset));
        std::map<int, int> count;
        for (int y = in.top(); y <= in.bottom(); ++y)
            for (int x = in.left(); x <= in.right(); ++x)
                ++count[qGray(shot.pixel(x, y))];
        Indicator i;
        i.on = b->isChecked();
        i.enabled = b->isEnabled();
        i.box = qGray(shot.pixel(in.topLeft())); // a corner: clear of the tick and of the dot
        for (const auto& [level, n] : count)
            i.farthest = std::max(i.farthest, std::abs(level - i.box));
        found.push_back(i);
    }
    return found;
}

void save(QWidget* dialog, const char* name) {
    const QString folder = qEnvironmentVariable("MIRELON_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        EXPECT_TRUE(dialog->grab().save(QDir(folder).filePath(QString::fromLatin1(name)), "PNG"));
    }
}

class DialogPictures : public MainWindowFixture {
  protected:
    // Every indicator of the dialog: on ones marked clearly, off ones empty, all standing out on
    // the background; at least one of each kind.
    void expectReadable(QWidget* dialog) {
        const std::vector<Indicator> all = indicators(dialog);
        const int background = qGray(dialog->palette().color(QPalette::Window).rgb());
        int on = 0, off = 0;
        for (const Indicator& i : all) {
            (i.on ? on : off) += 1;
            const int half = i.enabled ? 128 : 64;
            EXPECT_GE(std::abs(i.box - background), half) << "a box on the background";
            if (i.on)
                EXPECT_GE(i.farthest, half) << "the mark against its box: at least half the range";
            else
                EXPECT_LE(i.farthest, 16) << "nothing in an empty box";
        }
        EXPECT_GE(on, 1);
        EXPECT_GE(off, 1);
    }
    template <class D> void show(D& d) {
        d.show();
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    }
    ProgramContext ctx;
};

TEST_F(DialogPictures, settingsDistanceCompensationAndCalibrationWarning) {
    {
        SettingsFile file;
        file.setPath(dataFile("mirelon.ini"));
        ctx.PlaySound = ctx.DisplayReferenceKv = true;
        frmSettings d({&ctx, &file, &prompt, [this] { return devices; }, dataFolder()});
        show(d);
        expectReadable(&d);
        save(&d, "settings-dialog.png");
    }
    {
        ctx.gFDDCompensation = true;
        ctx.gFDDMeasuredDistance = 1000;
        ctx.gFDDCalculatedDistance = 800;
        frmFDDCompensation d(ctx, prompt);
        show(d);
        // One box only: read ticked, then unticked.
        std::vector<Indicator> ticked = indicators(&d);
        d.chkEnable->setChecked(false);
        std::vector<Indicator> unticked = indicators(&d);
        ASSERT_EQ(ticked.size(), 1u);
        ASSERT_EQ(unticked.size(), 1u);
        EXPECT_GE(ticked[0].farthest, 128);
        EXPECT_LE(unticked[0].farthest, 16);
        EXPECT_EQ(ticked[0].box, unticked[0].box);
        d.chkEnable->setChecked(true);
        save(&d, "fdd-dialog.png");
    }
    {
        dlgCalibrationWarning d([](int32_t, const std::string&) {});
        show(d);
        d.chkShowAgain->setChecked(true);
        const std::vector<Indicator> ticked = indicators(&d);
        ASSERT_EQ(ticked.size(), 1u);
        EXPECT_GE(ticked[0].farthest, 128);
    }
}

TEST_F(DialogPictures, instrumentSettingsOnBothPages) {
    clsTavoConfiguration config;
    config.BackLightMenuIndex = 2;
    frmTavoSettings d;
    d.SetConfig(&config);
    show(d);
    expectReadable(&d);
    save(&d, "instrument-settings-general.png");
    d.tabBox->setFocus();
    QTest::keyClick(d.tabBox, Qt::Key_Right);
    ASSERT_TRUE(d.fraUnits->isVisible());
    expectReadable(&d);
    save(&d, "instrument-settings-units.png");
}

} // namespace
