// The page's small module, which the page's worker gives only text that
// needs no shaping (see mayNeedShaping): there every character is a cluster
// of its own, drawn from its face's character map in the order typed.
#include "fonts/shaping.h"
#include "text/bidi.h"
#include "text/clusters.h"
#include "text/units.h"

#include <numeric>
#include <string>

namespace charart {

struct ClusterCursor::Breaker {};

ClusterCursor::ClusterCursor(std::string_view text) : text_(text) {}
ClusterCursor::~ClusterCursor() = default;
ClusterCursor::ClusterCursor(ClusterCursor&&) noexcept = default;
ClusterCursor& ClusterCursor::operator=(ClusterCursor&&) noexcept = default;

std::size_t ClusterCursor::clusterEnd(std::size_t pos)
{
    nextCodePoint(text_, pos);
    return pos;
}

std::string composed(std::string_view cluster)
{
    return std::string(cluster);
}

VisualOrder visualOrder(const std::vector<std::string_view>& units)
{
    VisualOrder out;
    out.order.resize(units.size());
    std::iota(out.order.begin(), out.order.end(), std::size_t(0));
    return out;
}

std::string shownRightToLeft(std::string_view unit)
{
    return std::string(unit);
}

bool hasRightToLeft(std::string_view)
{
    return false;
}

struct Shaper::Faces {};

Shaper::Shaper(Font& font) : font_(font) {}
Shaper::~Shaper() = default;

ShapedRun Shaper::shape(std::string_view)
{
    return {};
}

bool drawsByCharacter(std::string_view)
{
    return true;
}

bool prefersColourGlyph(char32_t)
{
    return false;
}

int runScript(char32_t)
{
    return 0;
}

}  // namespace charart
