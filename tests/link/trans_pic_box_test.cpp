// The transparent picture control: clicks anywhere in its rectangle, with the last pointer position.
#include "platform/qt/trans_pic_box.h"
#include "qt_app.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class TransPicBoxTest : public ::testing::Test {
  protected:
    // The image is 20x20 like the control, so (3, 4) is a white pixel (the mask colour, so
    // see-through) and (10, 10) is the only pixel that is drawn.
    void SetUp() override {
        QImage img(20, 20, QImage::Format_RGB32);
        img.fill(Qt::white);                 // the default mask colour: all see-through...
        img.setPixel(10, 10, qRgb(0, 0, 0)); // ...but one pixel
        box.Picture(img);
        box.resize(20, 20);
    }
    // Declared before box so the application guard is built first and destroyed last, as C++
    // builds members in declaration order and destroys them in reverse.
    linktest::QtAppGuard app;
    TransPicBox box;
};

} // namespace

TEST_F(TransPicBoxTest, defaultsAreTransparentWithoutBorderAndWhiteMask) {
    // A new control, since the fixture's box already has a picture.
    TransPicBox fresh;
    EXPECT_EQ(fresh.Appearance(), 1);
    EXPECT_EQ(fresh.BackStyle(), 0);
    EXPECT_EQ(fresh.BorderStyle(), 0);
    EXPECT_EQ(fresh.MaskColor(), QColor(255, 255, 255));
    EXPECT_TRUE(fresh.Picture().isNull());
}

TEST_F(TransPicBoxTest, aClickOnASeeThroughPixelIsAClickWithTheLastPosition) {
    QSignalSpy clicks(&box, &TransPicBox::PictureClick);
    // No move over the control yet: the position is (0, 0).
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(3, 4));
    ASSERT_EQ(clicks.count(), 1);
    // Each spy entry holds the signal's arguments: index 0 is x and index 1 is y.
    EXPECT_EQ(clicks[0][0].toDouble(), 0.0);
    EXPECT_EQ(clicks[0][1].toDouble(), 0.0);

    // The pointer moves over the control (sent as the window system would deliver it).
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 17), box.mapToGlobal(QPointF(5, 17)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers the event before it returns, so lastPosition() is already updated on the
    // next line.
    QApplication::sendEvent(&box, &move);
    EXPECT_EQ(box.lastPosition(), QPointF(5, 17));
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(5, 17));
    ASSERT_EQ(clicks.count(), 2);
    EXPECT_EQ(clicks[1][0].toDouble(), 5.0);
    EXPECT_EQ(clicks[1][1].toDouble(), 17.0);
}

TEST_F(TransPicBoxTest, onlyTheLeftButtonReleasedInsideClicks) {
    QSignalSpy clicks(&box, &TransPicBox::PictureClick);
    QTest::mouseClick(&box, Qt::RightButton, {}, QPoint(3, 4));
    QTest::mousePress(&box, Qt::LeftButton, {}, QPoint(3, 4));
    // The release at (30, 40) is outside the 20x20 rectangle; the right-button click on the line
    // above does not count either.
    QTest::mouseRelease(&box, Qt::LeftButton, {}, QPoint(30, 40));
    EXPECT_EQ(clicks.count(), 0);
}

TEST_F(TransPicBoxTest, maskColourPixelsAreNotDrawn) {
    // The host is painted grey (60, 60, 60), so a see-through pixel shows grey in the grab and a
    // drawn one shows its own colour.
    QWidget host;
    host.resize(20, 20);
    QPalette pal = host.palette();
    pal.setColor(QPalette::Window, QColor(60, 60, 60));
    host.setPalette(pal);
    host.setAutoFillBackground(true);
    box.setParent(&host);
    box.move(0, 0);
    const QImage shot = host.grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(2, 2)), QColor(60, 60, 60));
    EXPECT_EQ(QColor(shot.pixel(10, 10)), QColor(0, 0, 0));
    // Taken back out before host is destroyed, since a QWidget deletes its children and box is a
    // fixture member.
    box.setParent(nullptr);
}

TEST_F(TransPicBoxTest, savedPropertiesRoundTripAndMissingOnesTakeTheirDefaults) {
    QStringList changed;
    QObject::connect(&box, &TransPicBox::PropertyChanged, [&](const QString& n) { changed << n; });
    box.BorderStyle(1);
    box.MaskColor(QColor(255, 0, 255));
    EXPECT_EQ(changed, (QStringList{"BorderStyle", "MaskColor"}));

    const QVariantMap bag = box.WriteProperties();
    EXPECT_EQ(bag.value("MaskColor").toInt(), 0xFF00FF);
    TransPicBox copy;
    copy.ReadProperties(bag);
    EXPECT_EQ(copy.BorderStyle(), 1);
    EXPECT_EQ(copy.MaskColor(), QColor(255, 0, 255));
    EXPECT_EQ(copy.Picture(), box.Picture());

    // An empty map resets every property to its default, which also clears the picture read in
    // just before.
    copy.ReadProperties({});
    EXPECT_EQ(copy.Appearance(), 1);
    EXPECT_EQ(copy.BorderStyle(), 0);
    EXPECT_EQ(copy.MaskColor(), QColor(255, 255, 255));
    EXPECT_TRUE(copy.Picture().isNull());
}
