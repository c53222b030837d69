// Help > About and Measure > FDD Compensation.
#include "main_window_fixture.h"
#include "modal_helper.h"

#include "app/about_dialog.h"
#include "app/fdd_dialog.h"
#include "app/settings_file.h"
#include "model/context.h"
#include "platform/qt/box_button.h"
#include "platform/qt/skin_label.h"
#include "platform/qt/trans_pic_box.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// Takes the addresses QDesktopServices would open, instead of a browser or viewer.
class UrlCatcher : public QObject {
    Q_OBJECT
  public:
    // Registering this object as the scheme's handler makes QDesktopServices::openUrl call the
    // named slot instead of starting an application; the registration lasts until the destructor
    // removes it.
    explicit UrlCatcher(const QString& scheme) : scheme_(scheme) {
        QDesktopServices::setUrlHandler(scheme_, this, "take");
    }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(scheme_); }
    // Every address handed over, in order; the tests compare the count before and after a click to
    // tell whether it opened anything.
    QList<QUrl> urls;

  public slots:
    // The handler is found by the slot name given in the constructor, so this name and that string
    // must change together.
    void take(const QUrl& url) { urls << url; }

  private:
    QString scheme_;
};

TEST(About, versionLine) {
    // With no mark, three spaces come before "(build"; with a mark, the mark and " of " go in
    // front and two spaces follow.
    EXPECT_EQ(aboutVersionLine("", 3, 0, 47), "Version 3.0   (build 47)");
    EXPECT_EQ(aboutVersionLine("BETA 2", 3, 0, 47), "BETA 2 of Version 3.0  (build 47)");
    EXPECT_EQ(aboutVersionLine("beta 2", 3, 0, 47), "Version 3.0   (build 47)")
        << "the mark is case-sensitive";
}

TEST(About, showsLogoTitleVersionAndAddress) {
    frmAbout d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("About Mirelon"));
    EXPECT_FALSE(d.TransPicBox1->Picture().isNull()) << "the logo";
    EXPECT_EQ(d.TransPicBox1->MaskColor(), QColor(Qt::white));
    EXPECT_EQ(d.siteUrl(),
              QStringLiteral("http://") + QString::fromLatin1(DefaultWebSiteAddress) + QStringLiteral("/"));
    // The address line is the third of the three centred lines.
    const QRect r = d.PicWebsite->addressRect();
    // The address rectangle must lie within the widget and sit centred within 2 pixels.
    EXPECT_GT(r.top(), 0);
    EXPECT_NEAR(r.center().x(), d.PicWebsite->width() / 2, 2);
    EXPECT_LE(r.bottom(), d.PicWebsite->height());
    EXPECT_LE(r.width(), d.PicWebsite->width());
}

TEST(About, theAddressOpensOnlyUnderThePointer) {
    // Made before the dialog so that any click on the address reaches the catcher and not a
    // browser.
    UrlCatcher http(QStringLiteral("http"));
    frmAbout d;
    d.show();
    const QRect r = d.PicWebsite->addressRect();
    // On the address: hand cursor, and a click opens it.
    QTest::mouseMove(d.PicWebsite, r.center());
    EXPECT_TRUE(d.hover());
    EXPECT_EQ(d.PicWebsite->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(d.PicWebsite, Qt::LeftButton, {}, r.center());
    ASSERT_EQ(http.urls.size(), 1);
    EXPECT_EQ(http.urls[0], QUrl(d.siteUrl()));
    // Both edges of the rectangle count.
    d.PicWebsite_MouseMove(r.left() + r.width(), r.top() + r.height());
    EXPECT_TRUE(d.hover());
    // On the title line: nothing.
    QTest::mouseMove(d.PicWebsite, QPoint(d.PicWebsite->width() / 2, 2));
    EXPECT_FALSE(d.hover());
    EXPECT_NE(d.PicWebsite->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(d.PicWebsite, Qt::LeftButton, {}, QPoint(d.PicWebsite->width() / 2, 2));
    // Still one: the click away from the address opened nothing.
    EXPECT_EQ(http.urls.size(), 1);
}

TEST(About, theAddressIsASettingThatTakesOnlyAHostName) {
    QTemporaryDir dir;
    SettingsFile settings(dir.filePath(QStringLiteral("mirelon.ini")).toStdString());
    // The fresh temporary folder holds no settings file yet, so the default host is read.
    EXPECT_EQ(WebSiteAddress(settings), DefaultWebSiteAddress) << "no settings file";
    const struct {
        const char* value;
        const char* expected;
    } cases[] = {
        {"service.example.com", "service.example.com"},
        {"my-host", "my-host"},
        {"", DefaultWebSiteAddress},
        {"file:///etc/passwd", DefaultWebSiteAddress},
        {"evil.example/../x", DefaultWebSiteAddress},
        {"host name", DefaultWebSiteAddress},
        {"-x.example", DefaultWebSiteAddress},
    };
    // Each value is written and then read back: plain host names, with a hyphen inside, are kept;
    // an empty value, a scheme, a path with "..", a space or a leading hyphen all give the
    // default.
    for (const auto& c : cases) {
        settings.WriteIniValue("Settings", "WebSiteAddress", c.value);
        EXPECT_EQ(WebSiteAddress(settings), c.expected) << c.value;
    }
    // A host given to the constructor is used directly for the address.
    frmAbout d("service.example.com");
    EXPECT_EQ(d.siteUrl(), QStringLiteral("http://service.example.com/"));
}

TEST(About, okCloses) {
    frmAbout d;
    d.show();
    QTest::mouseClick(d.OKBox, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
}

using Dialogs = MainWindowFixture;

TEST_F(Dialogs, helpAboutShowsTheAboutWindowModally) {
    frmMain& f = start();
    QString title;
    // The callback is given the modal window; it notes the title and presses OK so that the window
    // closes and the trigger below returns.
    whenModal([&title](QWidget* d) {
        title = d->windowTitle();
        QTest::mouseClick(d->findChild<BoxButton*>(QStringLiteral("OKBox")), Qt::LeftButton);
    });
    f.mnuHelpAbout->trigger();
    EXPECT_EQ(title, QStringLiteral("About Mirelon"));
}

// Each test gets a fresh context and a prompt that records the messages asked of it.
class Fdd : public ::testing::Test {
  protected:
    ProgramContext ctx;
    ScriptedPrompt prompt;
};

TEST_F(Fdd, theSwitchEnablesBothDistances) {
    ctx.gFDDMeasuredDistance = 700;
    ctx.gFDDCalculatedDistance = 1000;
    frmFDDCompensation d(ctx, prompt);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("FDD Compensation"));
    EXPECT_FALSE(d.chkEnable->isChecked());
    EXPECT_FALSE(d.txtMeasured->isEnabled());
    EXPECT_FALSE(d.txtCalculated->isEnabled());
    EXPECT_EQ(d.txtMeasured->text(), QStringLiteral("700"));
    EXPECT_EQ(d.txtCalculated->text(), QStringLiteral("1000"));
    d.show();
    // The click lands 4 pixels from the left edge, where the box is drawn.
    QTest::mouseClick(d.chkEnable, Qt::LeftButton, {}, QPoint(4, d.chkEnable->height() / 2));
    EXPECT_TRUE(d.txtMeasured->isEnabled());
    EXPECT_TRUE(d.txtCalculated->isEnabled());
    ASSERT_NE(d.findChild<SkinLabel*>(QStringLiteral("sc_Label1ActDist")), nullptr);
    EXPECT_EQ(d.findChild<SkinLabel*>(QStringLiteral("sc_Label1ActDist"))->text(),
              QStringLiteral("Actual distance [mm]:"));
}

// on is the switch, measured and calculated are the typed texts, stored tells whether OK was
// accepted, m and c are the distances expected afterwards, and message is the one warning
// expected.
TEST_F(Fdd, okStoresWhatIsValidAndRefusesTheRest) {
    struct Case {
        bool on;
        const char* measured;
        const char* calculated;
        bool stored;
        int32_t m, c;
        const char* message;
    };
    const char* const M = frmFDDCompensation::MeasuredMessage;
    const char* const C = frmFDDCompensation::CalculatedMessage;
    // Halves round to even: 1000.5 gives 1000, 799.5 gives 800. 9999999999 is beyond an int32's
    // 2147483647. With the switch off, a distance that is not a number leaves the old value, and a
    // zero is stored.
    const std::vector<Case> cases = {
        {true, "1000", "800", true, 1000, 800, nullptr},
        {true, "1000.5", "799.5", true, 1000, 800, nullptr}, // halves to even
        {true, "", "800", false, 5, 6, M},
        {true, "abc", "800", false, 5, 6, M},
        {true, "0", "800", false, 5, 6, M},
        {true, "-700", "800", false, 5, 6, M},
        {true, "1000", "0", false, 5, 6, C},
        {true, "1000", "9999999999", false, 5, 6, C},
        {false, "abc", "", true, 5, 6, nullptr}, // switched off: the distances that are no number stay
        {false, "0", "900", true, 0, 900, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.measured) + " / " + c.calculated);
        // The flag starts opposite to the case, so a stored flag can be told from an untouched
        // one.
        ctx.gFDDCompensation = !c.on;
        // 5 and 6 mark distances that were left unchanged.
        ctx.gFDDMeasuredDistance = 5;
        ctx.gFDDCalculatedDistance = 6;
        prompt.calls.clear();
        frmFDDCompensation d(ctx, prompt);
        d.show();
        // setChecked emits no clicked signal, so the dialog's click handler is called by hand to
        // update the fields.
        d.chkEnable->setChecked(c.on);
        d.chkEnable_Click();
        d.txtMeasured->setText(QString::fromLatin1(c.measured));
        d.txtCalculated->setText(QString::fromLatin1(c.calculated));
        QTest::mouseClick(d.boxOK, Qt::LeftButton);
        EXPECT_EQ(ctx.gFDDMeasuredDistance, c.m);
        EXPECT_EQ(ctx.gFDDCalculatedDistance, c.c);
        if (c.stored) {
            EXPECT_EQ(ctx.gFDDCompensation, c.on);
            EXPECT_FALSE(d.isVisible());
            EXPECT_TRUE(prompt.calls.empty());
        } else {
            // A refused entry stores nothing, keeps the dialog open and shows exactly one
            // exclamation message.
            EXPECT_EQ(ctx.gFDDCompensation, !c.on) << "nothing stored";
            EXPECT_TRUE(d.isVisible());
            ASSERT_EQ(prompt.texts(), (std::vector<std::string>{c.message}));
            EXPECT_EQ(prompt.calls[0].icon, platform::MsgIcon::Exclamation);
        }
    }
}

TEST_F(Fdd, aGreyedSwitchCountsAsOff) {
    ctx.gFDDCompensation = true;
    frmFDDCompensation d(ctx, prompt);
    // A partly checked switch makes OK store the flag as off.
    d.chkEnable->setTristate(true);
    d.chkEnable->setCheckState(Qt::PartiallyChecked);
    d.boxOK_Click();
    EXPECT_FALSE(ctx.gFDDCompensation);
}

} // namespace

#include "about_fdd_test.moc"
