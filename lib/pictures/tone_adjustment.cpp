#include <charconv>
#include <string>

#include "charart/error.h"
#include "charart/picture_file.h"

namespace charart {

namespace {

Error usage(const std::string& message)
{
    return Error(Error::Kind::Usage, message);
}

template <typename Number>
bool parsedWhole(std::string_view value, Number& number)
{
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    return !value.empty() && error == std::errc() && end == value.data() + value.size();
}

// A decimal number such as 2, 0.45 or .5, without a sign or an exponent;
// by hand, as not every C++ library's from_chars reads a double.
bool parsedDecimal(std::string_view value, double& number)
{
    number = 0;
    double scale = 1;
    bool digits = false;
    bool point = false;
    for (const char c : value) {
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            digits = true;
            if (point)
                number += (scale /= 10) * (c - '0');
            else
                number = number * 10 + (c - '0');
        } else {
            return false;
        }
    }
    return digits;
}

}  // namespace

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

void adjustToneOption(ToneAdjustment& adjustment, std::string_view option, std::string_view value)
{
    const std::string quoted = std::string(option) + " '" + std::string(value) + "'";
    if (option == "--levels") {
        if (value != "auto" && value != "none")
            throw usage("invalid " + quoted + ": use auto or none");
        adjustment.stretch = value == "auto";
        return;
    }
    if (option == "--gamma") {
        double gamma = 0;
        if (!parsedDecimal(value, gamma) || !(gamma >= kLeastGamma && gamma <= kMostGamma))
            throw usage("invalid " + quoted + ": use a number from 0.1 to 10");
        adjustment.gamma = gamma;
        return;
    }
    const bool brightness = option == "--brightness";
    const int most = brightness ? kMostBrightness : kMostContrast;
    int percent = 0;
    if (!parsedWhole(value, percent) || percent < -most || percent > most)
        throw usage("invalid " + quoted + ": use a whole number from -" + std::to_string(most) + " to " +
                    std::to_string(most));
    (brightness ? adjustment.brightness : adjustment.contrast) = percent;
}

}  // namespace charart
