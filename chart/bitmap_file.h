// Writing the chart's picture as a Windows bitmap file, whatever the name's extension. The bytes
// go to a temporary file beside the target that is renamed over it only when complete, so an
// earlier file of that name survives any failure.
#pragma once

#include <QImage>

#include <string>

// path: the file system's bytes (UTF-8). Empty on success, otherwise why the file could not be
// written (the system's reason).
std::string saveBitmap(const QImage& picture, const std::string& path);
