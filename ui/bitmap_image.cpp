#include "bitmap_image.h"

#include <memory>
#include <utility>

namespace charart::ui {

QImage toQImage(const Bitmap& picture)
{
    if (picture.empty())
        return {};
    QImage image(picture.width(), picture.height(), QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        const Colour* source = picture.row(y);
        auto* target = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            target[x] = qRgb(redOf(source[x]), greenOf(source[x]), blueOf(source[x]));
    }
    return image;
}

QImage toQImage(Bitmap&& picture)
{
    if (picture.empty())
        return {};
    auto owned = std::make_unique<Bitmap>(std::move(picture));
    const int width = owned->width();
    static_assert(sizeof(Colour) == sizeof(QRgb));
    for (int y = 0; y < owned->height(); ++y) {
        Colour* row = owned->row(y);
        for (int x = 0; x < width; ++x)
            row[x] = qRgb(redOf(row[x]), greenOf(row[x]), blueOf(row[x]));
    }
    QImage image(
        reinterpret_cast<uchar*>(owned->row(0)), width, owned->height(), qsizetype(width) * 4, QImage::Format_RGB32,
        [](void* bitmap) { delete static_cast<Bitmap*>(bitmap); }, owned.get());
    if (!image.isNull())
        owned.release();  // the image's now
    return image;
}

}  // namespace charart::ui
