#pragma once

#include <string>

#include "charart/request.h"

namespace charart::web {

// What the page's form asks besides pageRequest()'s inputs, each as the
// charart-cli option of the same name takes it; an empty or false one is
// the option left out.
struct PageOptions {
    std::string chat{};       // --chat: phone, desktop or a number of characters
    bool fit = false;         // --fit
    std::string threshold{};  // --threshold: a percent of white, or auto
    std::string dither{};     // --dither: a name in kDitherTable
    bool outline = false;     // --outline
    bool invert = false;      // --invert
    bool dots = false;        // --dots
    std::string levels{};     // --levels: auto or none
    std::string brightness{}; // --brightness: a percent, -100 to 100
    std::string contrast{};   // --contrast: a percent, -100 to 100
    std::string gamma{};      // --gamma: 0.1 to 10
};

// Adds `options` to a request pageRequest() made, as charart-cli adds the
// same options to its own: the chat's layout and cell (the page's size
// choice gives way to the chat's cell, as charart-cli's default size
// does), and what is done to the picture. Throws a usage Error, in
// charart-cli's words, for a value it refuses, for a picture's option
// without a picture, and for more than one way of making tones ink.
void addPageOptions(ConversionRequest& request, const PageOptions& options);

}  // namespace charart::web
