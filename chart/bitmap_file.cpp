/*
 * Encodes the picture as a BMP in memory and writes the bytes through writeFileSafely; the result
 * is empty on success, otherwise a message saying what failed.
 */
#include "chart/bitmap_file.h"

#include "model/safe_file.h"

#include <QBuffer>
#include <QByteArray>

#include <exception>
#include <string_view>

std::string saveBitmap(const QImage& picture, const std::string& path) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (picture.isNull() || !picture.save(&buffer, "BMP"))
        return "the picture could not be made into a bitmap";
    try {
        writeFileSafely(path, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    } catch (const std::exception& ex) {
        return ex.what();
    }
    return {};
}
