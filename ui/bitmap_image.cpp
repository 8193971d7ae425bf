#include "bitmap_image.h"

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

}  // namespace charart::ui
