#include "art/plan.h"

#include "charart/error.h"

#include <algorithm>
#include <climits>
#include <new>
#include <optional>

#include "art/band_layout.h"
#include "charart/picture_file.h"

namespace charart {

namespace {

std::string_view faceNameOf(const ConversionInputs& inputs, const DrawingOptions& options)
{
    return options.faceName.empty() ? fontEntry(inputs.fontChoice).faceName : std::string_view(options.faceName);
}

int checkedPixelCell(int pitch)
{
    if (pitch < kSmallestPixelCell || pitch > kLargestPixelCell)
        throw Error(Error::Kind::Usage, "pixel cell out of range");
    return pitch;
}

// How many pieces a row of art can hold within the grid's width, at
// least one; 0 for no limit (no width, or pieces of no width).
long long piecesAcross(const GridOptions& grid)
{
    if (grid.width <= 0 || grid.pieceColumns <= 0)
        return 0;
    return std::max(1LL, grid.width / grid.pieceColumns);
}

// --fit makes the art the scaled picture's size, so that picture is read
// as the plan is made.
std::optional<Bitmap> fittedPicture(const DrawingOptions& options)
{
    if (!options.picture.fit)
        return std::nullopt;
    return options.picture.read(options.picture.reading(piecesAcross(options.grid)));
}

ArtSize atLeast(const DrawingOptions& options, const std::optional<Bitmap>& fitted)
{
    if (!fitted)
        return options.atLeast;
    return {std::max<long long>(options.atLeast.rows, fitted->height()),
            std::max<long long>(options.atLeast.pieces, fitted->width())};
}

}  // namespace

ArtPlan::State::State(FontLibrary& fonts, ConversionInputs inputsGiven, DrawingOptions optionsGiven)
    : inputs(std::move(inputsGiven)),
      options(std::move(optionsGiven)),
      // A pixel cell's height is in pixels: points at 72 pixels an inch.
      points(options.cellPixels ? pixelCellHeight(checkedPixelCell(options.cellPixels))
                                : sizeEntry(inputs.sizeChoice).points),
      pitch(options.cellPixels ? options.cellPixels : sizeEntry(inputs.sizeChoice).cellPitch),
      grid(inputs.text, options.grid, pitch),
      fitted(fittedPicture(options)),
      faces(fonts.cache(), faceNameOf(inputs, options), options.fontFile, points,
            options.cellPixels ? 72 : options.ppi, options.fallbackFiles),
      art{std::max(grid.rows() * pitch, atLeast(options, fitted).rows),
          std::max(gridWidth(grid, faces), atLeast(options, fitted).pieces)},
      blank{art.pieces, art.rows}
{
}

ArtPlan::ArtPlan(FontLibrary& fonts, ConversionInputs inputs, DrawingOptions options)
    : state_(std::make_shared<State>(fonts, std::move(inputs), std::move(options)))
{
}

ArtPlan::~ArtPlan() = default;
ArtPlan::ArtPlan(const ArtPlan&) = default;
ArtPlan& ArtPlan::operator=(const ArtPlan&) = default;

const ConversionInputs& ArtPlan::inputs() const { return state_->inputs; }
const DrawingOptions& ArtPlan::options() const { return state_->options; }
int ArtPlan::points() const { return state_->points; }
int ArtPlan::pitch() const { return state_->pitch; }
ArtSize ArtPlan::artSize() const { return state_->art; }
SurfaceSize ArtPlan::blankSurfaceSize() const { return state_->blank; }

Bitmap ArtPlan::blankSurface() const
{
    // A bitmap's width is an int: a grid wider than that cannot be drawn.
    if (state_->blank.width > INT_MAX)
        throw std::bad_alloc();
    return Bitmap(int(state_->blank.width), int(std::min<long long>(state_->blank.height, INT_MAX)));
}

}  // namespace charart
