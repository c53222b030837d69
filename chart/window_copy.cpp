#include "chart/window_copy.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPixmap>
#include <QWidget>

QImage CopyWindowToDC(QWidget* hWnd, int32_t width, int32_t height) {
    if (hWnd == nullptr || width <= 0 || height <= 0) return {};
    QImage shot = hWnd->grab(QRect(0, 0, width, height)).toImage();
    // The picture is in the window's pixels, whatever the screen's scale.
    if (shot.size() != QSize(width, height)) shot = shot.scaled(width, height);
    shot.setDevicePixelRatio(1);
    return shot.convertToFormat(QImage::Format_RGB32);
}

void CopyWindowToClipboard(QWidget* hWnd, int32_t width, int32_t height) {
    const QImage shot = CopyWindowToDC(hWnd, width, height);
    if (shot.isNull()) return;
    QGuiApplication::clipboard()->setImage(shot);
}

QFont CreateNormalFont(int16_t height, const QString& face) {
    QFont f(face);
    f.setWeight(QFont::Normal);
    f.setItalic(false);
    f.setUnderline(false);
    f.setStrikeOut(false);
    // The height is the whole line (ascent and descent); find the largest size that fits it.
    int size = std::max<int>(height, 1);
    for (; size > 1; --size) {
        f.setPixelSize(size);
        if (QFontMetrics(f).height() <= height) break;
    }
    f.setPixelSize(size);
    return f;
}
