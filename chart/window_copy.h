// Window pictures for the chart: copying a window's top-left corner to the clipboard or into an
// image, and the plain font that the cursor texts use.
#pragma once

#include <QFont>
#include <QImage>
#include <QString>

#include <cstdint>

class QWidget;

// The window's top-left width x height pixels as they are on screen (drawings over it included).
QImage CopyWindowToDC(QWidget* hWnd, int32_t width, int32_t height);
// The same picture, put on the clipboard as an image.
void CopyWindowToClipboard(QWidget* hWnd, int32_t width, int32_t height);
// A regular (weight 400) font of the face whose lines are at most height pixels high.
QFont CreateNormalFont(int16_t height, const QString& face);
