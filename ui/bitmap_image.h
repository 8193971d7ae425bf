#pragma once

#include <QImage>

#include "charart/bitmap.h"

namespace charart::ui {

// The picture as Qt paints it; a null image for an empty picture.
QImage toQImage(const Bitmap& picture);
// The same, made in the picture's own memory, which the image then owns:
// a large drawing is never held twice.
QImage toQImage(Bitmap&& picture);

}  // namespace charart::ui
