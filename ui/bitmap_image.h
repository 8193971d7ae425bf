#pragma once

#include <QImage>

#include "charart/bitmap.h"

namespace charart::ui {

// The picture as Qt paints it; a null image for an empty picture.
QImage toQImage(const Bitmap& picture);

}  // namespace charart::ui
