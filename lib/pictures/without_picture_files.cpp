// The web page's build: the browser decodes the pictures it draws on
// (ArtPicture::bitmap) and makes its PNG, so it reads and writes no picture
// files. What the one
// conversion call would reach for them says so instead.
#include "charart/error.h"
#include "charart/image_writer.h"
#include "charart/output_file.h"
#include "charart/picture_file.h"
#include "pictures/picture_decoders.h"
#include "pictures/picture_rows.h"
#include "pictures/picture_source.h"

namespace charart {

namespace {

[[noreturn]] void noPictures()
{
    throw Error(Error::Kind::Usage, "This build reads and writes no picture files");
}

}  // namespace

PictureFormat pictureFormatOf(std::span<const std::uint8_t>)
{
    return PictureFormat::Bmp;
}

Bitmap decodePicture(PictureSource&, const PictureOptions&)
{
    noPictures();
}

Bitmap decodePicture(std::span<const std::uint8_t>, const std::string&, const PictureOptions&)
{
    noPictures();
}

Bitmap readPictureFile(const std::string&, const PictureOptions&)
{
    noPictures();
}

void checkImageSize(const std::string&, long long, long long)
{
    noPictures();
}

void writeImage(const PictureRows&, OutputFile&)
{
    noPictures();
}

void writeImage(const Bitmap&, OutputFile&)
{
    noPictures();
}

}  // namespace charart
