// Any bytes must decode or fail with the reader's own error: no crash, no
// read outside the buffer, no unbounded allocation.

#include <cstddef>
#include <cstdint>
#include <span>

#include "charart/bmp_reader.h"
#include "charart/error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const charart::Bitmap picture = charart::decodeBmp(std::span(data, size));
        if (!picture.empty())
            (void)picture.pixel(picture.width() - 1, picture.height() - 1);
    } catch (const charart::Error&) {
    }
    return 0;
}
