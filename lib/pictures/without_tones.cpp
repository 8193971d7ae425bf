// The page's first module, which goes without the tone path: it draws on
// a picture as the browser decoded it. The page asks the module with the
// tone path (charart_tones) for anything else.
#include "charart/error.h"
#include "charart/picture_file.h"

namespace charart {

Bitmap preparePicture(Bitmap picture, const PictureOptions& options, const std::string&)
{
    if (!options.asItIs())
        throw Error(Error::Kind::Usage, "This build gives pictures no tones and scales none");
    return picture;
}

}  // namespace charart
