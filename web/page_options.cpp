#include "page_options.h"

#include <charconv>
#include <string>
#include <utility>
#include <vector>

#include "charart/chat_width.h"
#include "charart/error.h"
#include "charart/picture_file.h"

namespace charart::web {

namespace {

Error usage(const std::string& message)
{
    return Error(Error::Kind::Usage, message);
}

// --threshold, --dither and --outline: how the picture's tones become ink.
void addTone(ConversionRequest& request, const PageOptions& options)
{
    std::vector<std::string> given;
    if (!options.threshold.empty())
        given.push_back("--threshold");
    if (!options.dither.empty())
        given.push_back("--dither");
    if (options.outline)
        given.push_back("--outline");
    if (given.size() > 1)
        throw usage(given[1] + " does not go with " + given[0] + ": each says how the picture's tones become ink");
    if (options.threshold == "auto") {
        request.tone = ToneMethod::Cut;
    } else if (!options.threshold.empty()) {
        const std::string& value = options.threshold;
        int percent = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), percent);
        if (error != std::errc() || end != value.data() + value.size() || percent < 0 || percent > 100)
            throw usage("invalid --threshold '" + value + "': use a whole number from 0 to 100, or auto");
        request.threshold = percent;
    } else if (!options.dither.empty()) {
        request.tone = ditherNamed(options.dither);
        if (!request.tone) {
            std::string names;
            for (const DitherEntry& entry : kDitherTable)
                names += std::string(names.empty() ? "" : ", ") + std::string(entry.name);
            throw usage("invalid --dither '" + options.dither + "': use " + names);
        }
    } else if (options.outline) {
        request.tone = ToneMethod::Outline;
    }
}

}  // namespace

void addPageOptions(ConversionRequest& request, const PageOptions& options)
{
    request.dots = options.dots;
    if (!options.chat.empty()) {
        if (request.width)
            throw usage("--chat sets the width in characters; leave out -w");
        fitToChat(request, ChatSettings{chatChoiceOf(options.chat, "--chat", request.dots)}, false);
    }
    bool adjusted = false;
    for (const auto& [option, value] : {std::pair{"--levels", &options.levels}, std::pair{"--brightness", &options.brightness},
                                        std::pair{"--contrast", &options.contrast}, std::pair{"--gamma", &options.gamma}})
        if (!value->empty()) {
            adjustToneOption(request.adjustment, option, *value);
            adjusted = true;
        }
    const bool pictureAsked = options.fit || !options.threshold.empty() || !options.dither.empty() ||
                              options.outline || options.invert || adjusted;
    if (pictureAsked && !request.pictureBitmap)
        throw usage("the picture's options need a picture: give one with -b");
    request.fit = options.fit;
    request.invert = options.invert;
    addTone(request, options);
}

}  // namespace charart::web
