// Any bytes must decode as the picture their first bytes announce, or fail
// with the library's own error: no crash, no read outside the buffer, no
// allocation past the pixel limit. A picture that decodes is scaled too,
// to a width the input's length picks.

#include <cstddef>
#include <cstdint>
#include <span>

#include "charart/error.h"
#include "charart/picture_file.h"
#include "pictures/picture_scaling.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const charart::Bitmap picture = charart::decodePicture(std::span(data, size), "fuzz");
        if (!picture.empty()) {
            (void)picture.pixel(picture.width() - 1, picture.height() - 1);
            (void)charart::scalePicture(picture, 1 + static_cast<long long>(size % 97), "fuzz");
        }
    } catch (const charart::Error&) {
    }
    return 0;
}
