/*
 * Builds the About dialog from a box showing logo.png, a picture widget with three drawn text
 * lines, and an OK box. The picture widget renders its lines once into an image and reports
 * pointer moves and releases as signals. The dialog tests each move against the address line's
 * kept rectangle and stores the result in hover_. A release opens the address only while hover_ is
 * set.
 */
#include "app/about_dialog.h"

#include "app/settings_file.h"
#include "app/window_icon.h"
#include "platform/qt/box_button.h"
#include "platform/qt/dialog_keys.h"
#include "platform/qt/dialog_look.h"
#include "platform/qt/program_fonts.h"
#include "platform/qt/skin_label.h"
#include "platform/qt/trans_pic_box.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <cmath>

#ifndef MIRELON_VERSION_COMMENTS
#define MIRELON_VERSION_COMMENTS ""
#endif

namespace {
const QColor kBackground(60, 60, 60);
} // namespace

std::string versionComments() {
    return MIRELON_VERSION_COMMENTS;
}

// The numbers are joined without padding, so minor 5 gives 3.5 and minor 10 gives 3.10; the beta
// form puts the whole comments text in front, whatever else it holds.
std::string aboutVersionLine(const std::string& comments, int32_t major, int32_t minor, int32_t revision) {
    const std::string numbers = std::to_string(major) + "." + std::to_string(minor);
    if (comments.find("BETA") != std::string::npos)
        return comments + " of Version " + numbers + "  (build " + std::to_string(revision) + ")";
    return "Version " + numbers + "   (build " + std::to_string(revision) + ")";
}

WebsitePicture::WebsitePicture(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void WebsitePicture::drawLines(const QString& title, const QString& version, const QString& address) {
    const QFont font = platform::sansFont(11, true);
    const QFontMetricsF fm(font);
    // Where Arial is missing the stand-in font runs wider: widen the picture about its centre
    // rather than clip the lines.
    const double widest =
        std::max({fm.horizontalAdvance(title), fm.horizontalAdvance(version), fm.horizontalAdvance(address)});
    if (widest + 4 > width()) {
        // Example: width 177 and widest 190.3 give ceil(194.3) − 177 = 18, so the widget moves 9
        // pixels left and becomes 195 wide.
        const int grow = static_cast<int>(std::ceil(widest + 4)) - width();
        setGeometry(x() - grow / 2, y(), width() + grow, height());
    }
    // The image is made after any widening, so it matches the final widget size that paintEvent
    // draws at (0, 0).
    picture_ = QImage(size(), QImage::Format_RGB32);
    picture_.fill(kBackground);
    QPainter p(&picture_);
    p.setFont(font);
    p.setPen(Qt::white);
    const double half = width() / 2.0;
    double y = 0;
    const auto line = [&](const QString& text, bool keep) {
        const double w = fm.horizontalAdvance(text);
        // Only the address line is rounded to whole pixels, so its kept rectangle matches the
        // drawn text; it lies two line heights down, below title and version.
        const double left = keep ? std::nearbyint(half - w / 2) : half - w / 2;
        if (keep)
            address_ = QRect(static_cast<int>(left), static_cast<int>(y), static_cast<int>(std::nearbyint(w)),
                             static_cast<int>(std::nearbyint(fm.height())));
        p.drawText(QPointF(left, y + fm.ascent()), text);
        y += fm.height();
    };
    line(title, false);
    line(version, false);
    line(address, true);
    update();
}

void WebsitePicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (picture_.isNull())
        p.fillRect(rect(), kBackground);
    else
        p.drawImage(0, 0, picture_);
}

void WebsitePicture::mouseMoveEvent(QMouseEvent* e) {
    const QPoint at = e->position().toPoint();
    emit moved(at.x(), at.y());
}

void WebsitePicture::mouseReleaseEvent(QMouseEvent* e) {
    // A press inside that is released outside the widget gives no click.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
}

std::string WebSiteAddress(const SettingsFile& settings) {
    const std::string host = settings.ReadIniValue("Settings", "WebSiteAddress", DefaultWebSiteAddress);
    // Host-name characters only: no scheme, path or blank can turn the link into something else.
    const bool plainHost =
        !host.empty() && host.size() <= 253 && host.front() != '.' && host.front() != '-' &&
        host.find("..") == std::string::npos &&
        host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") ==
            std::string::npos;
    return plainHost ? host : DefaultWebSiteAddress;
}

frmAbout::frmAbout(const std::string& webSite, QWidget* parent)
    : QDialog(parent), webSite_(QString::fromStdString(webSite)) {
    setObjectName(QStringLiteral("frmAbout"));
    applyDialogLook(this);
    setFont(dialogFont());
    TransPicBox1 = new TransPicBox(this);
    TransPicBox1->setObjectName(QStringLiteral("TransPicBox1"));
    placeTwips(TransPicBox1, 1680, 120, 2460, 690);
    TransPicBox1->Picture(QImage(QStringLiteral(":/images/logo.png")));
    PicWebsite = new WebsitePicture(this);
    PicWebsite->setObjectName(QStringLiteral("PicWebsite"));
    placeTwips(PicWebsite, 1680, 840, 2655, 975);
    OKBox = new BoxButton(this);
    OKBox->setObjectName(QStringLiteral("OKBox"));
    placeTwips(OKBox, 2280, 1920, 1455, 375);
    connect(OKBox, &BoxButton::clicked, this, &frmAbout::OKBox_Click);
    connect(PicWebsite, &WebsitePicture::moved, this, &frmAbout::PicWebsite_MouseMove);
    connect(PicWebsite, &WebsitePicture::clicked, this, &frmAbout::PicWebsite_Click);
    bindDialogKeys(this, OKBox, [this] { reject(); });
    // Runs once the child widgets exist, because it draws into PicWebsite and styles OKBox.
    Form_Load();
}

void frmAbout::Form_Load() {
    const std::string version = aboutVersionLine(versionComments(), MIRELON_VERSION_MAJOR,
                                                 MIRELON_VERSION_MINOR, MIRELON_VERSION_PATCH);
    setWindowTitle(QStringLiteral("About Mirelon"));
    setDialogSizeTwips(this, 5895, 2970);
    DrawBoxButton(OKBox, QStringLiteral("OK"), 9, true);
    SetIcon(this, "AAA", true);
    // Drawn after the dialog size is set; drawLines may widen PicWebsite about its centre when the
    // text needs more room.
    PicWebsite->drawLines(QStringLiteral("Mirelon"), QString::fromStdString(version), webSite_);
    hover_ = false;
    SkinLabels(this);
}

void frmAbout::OKBox_Click() {
    accept();
}

void frmAbout::PicWebsite_MouseMove(int32_t x, int32_t y) {
    const QRect r = PicWebsite->addressRect();
    // Both edges count as inside: a rectangle at left 30 with width 100 takes x from 30 to 130.
    const bool inside =
        r.left() <= x && x <= r.left() + r.width() && r.top() <= y && y <= r.top() + r.height();
    hover_ = inside;
    // The system gave the pointer back its arrow outside the address; Qt keeps what was set.
    if (inside)
        PicWebsite->setCursor(Qt::PointingHandCursor);
    else
        PicWebsite->unsetCursor();
}

QString frmAbout::siteUrl() const {
    return QStringLiteral("http://") + webSite_ + QStringLiteral("/");
}

void frmAbout::PicWebsite_Click() {
    // hover_ holds the last reported move, so the release opens the address only if the pointer
    // was last seen over it.
    if (hover_) QDesktopServices::openUrl(QUrl(siteUrl()));
}
