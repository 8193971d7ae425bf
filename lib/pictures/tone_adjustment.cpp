#include <string>

#include "charart/picture_file.h"

namespace charart {

std::string toneAdjustmentProblem(const ToneAdjustment& adjustment)
{
    if (adjustment.brightness < -kMostBrightness || adjustment.brightness > kMostBrightness)
        return "invalid --brightness " + std::to_string(adjustment.brightness) + ": use a percent from -" +
               std::to_string(kMostBrightness) + " to " + std::to_string(kMostBrightness);
    if (adjustment.contrast < -kMostContrast || adjustment.contrast > kMostContrast)
        return "invalid --contrast " + std::to_string(adjustment.contrast) + ": use a percent from -" +
               std::to_string(kMostContrast) + " to " + std::to_string(kMostContrast);
    // Written as a test that a NaN fails too.
    if (!(adjustment.gamma >= kLeastGamma && adjustment.gamma <= kMostGamma))
        return "invalid --gamma: use a number from 0.1 to 10";
    return {};
}

}  // namespace charart
