#pragma once

#include <optional>

#include "art/faces.h"
#include "charart/art.h"
#include "charart/bitmap.h"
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
    // The picture --fit read, scaled to the grid's width: the art takes
    // its size.
    std::optional<Bitmap> fitted;
    // Opened when first drawn with, which a plan made only for its sizes
    // never is, unless a run of its text is measured in them.
    mutable Faces faces;
    ArtSize art;
    SurfaceSize blank;
};

// The plan's state, for the library's own drawing and its tests.
inline const ArtPlan::State& planState(const ArtPlan& plan)
{
    return *plan.state_;
}

}  // namespace charart
