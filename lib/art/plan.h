#pragma once

#include "art/faces.h"
#include "charart/art.h"
#include "text/grid.h"

namespace charart {

// What a plan resolved. The grid holds views into `inputs.text`, so the
// state never moves once made.
struct ArtPlan::State {
    State(FontLibrary& fonts, ConversionInputs inputsGiven, DrawingOptions optionsGiven);
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    ConversionInputs inputs;
    DrawingOptions options;
    int points;
    int pitch;
    GridLayout grid;
    ArtSize art;
    SurfaceSize blank;
    // Opened when first drawn with, which a plan made only for its sizes
    // never is.
    mutable Faces faces;
};

}  // namespace charart
