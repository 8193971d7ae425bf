#pragma once

#include <QRect>
#include <QSize>

namespace charart::ui {

// The window's layout is drawn for this screen resolution and this text
// height in the window font.
inline constexpr int kLayoutPpi = 96;
inline constexpr int kLayoutTextHeight = 12;

// a * b / c rounded to nearest, halves away from zero.
int mulDiv(int a, int b, int c);

// A layout pixel height as it comes out on a screen of `ppi`.
int fontHeightFor(int layoutHeight, int ppi);

// Scales layout positions and sizes by textHeight / kLayoutTextHeight.
// Edges are scaled rather than sizes, so controls that touch keep touching.
class LayoutScale {
public:
    explicit LayoutScale(int textHeight) : textHeight_(textHeight) {}
    bool isIdentity() const { return textHeight_ == kLayoutTextHeight; }
    int apply(int length) const { return mulDiv(length, textHeight_, kLayoutTextHeight); }
    QRect apply(const QRect& bounds) const;
    QSize apply(const QSize& size) const { return {apply(size.width()), apply(size.height())}; }

private:
    int textHeight_;
};

}  // namespace charart::ui
