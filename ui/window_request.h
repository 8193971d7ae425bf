#pragma once

#include <string>

#include "charart/bitmap.h"
#include "charart/request.h"

namespace charart::ui {

// What the window's controls hold when the button is clicked.
struct WindowInputs {
    std::string text;        // Edit1, UTF-8
    std::string ink;         // Edit2
    std::string blank;       // Edit3
    int fontChoice = 0;      // rg1
    int sizeChoice = 0;      // RadioGroup1
    int ppi = 96;            // the screen's
    Colour textColour = kBlack;  // the window's text colour, which draws on the picture
    std::string picture;     // back.bmp
};

// The window's request: the whole text one column, drawn on its picture,
// the rows as UTF-8 text each ended by CR LF, as the clipboard takes them.
// Throws a usage Error for a fill string the library refuses.
ConversionRequest windowRequest(const WindowInputs& inputs);

}  // namespace charart::ui
