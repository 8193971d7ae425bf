#pragma once

#include <QWidget>

#include <utility>
#include <vector>

#include "charart/bitmap.h"
#include "ui_main.h"

namespace charart::ui {
class Clipboard;
}

// The program's one window: the text and its settings, the start button,
// the work area showing the last drawing and the box holding its rows.
// The controls keep the names the layout gives them.
class TForm1 : public QWidget, public Ui::TForm1 {
    Q_OBJECT

public:
    // Laid out and converting for the primary screen: the art is drawn at
    // the screen's real resolution, in its device pixels, whatever Qt's
    // scaling makes of the window's own coordinates.
    explicit TForm1(QWidget* parent = nullptr);
    // Laid out, and converting, for a screen of `ppi` pixels per inch, each
    // `pixelRatio` device pixels across to a window coordinate.
    explicit TForm1(int ppi, QWidget* parent = nullptr, qreal pixelRatio = 1);

    // The resolution the art is drawn at, in device pixels per inch.
    int ppi() const { return ppi_; }

    // Shrinks the window to the screen's free area when it would not fit
    // there, never below its least size, and centres it.
    void fitToScreen();

    // Where each result goes; the desktop's clipboard until replaced.
    void setClipboard(charart::ui::Clipboard& clipboard) { clipboard_ = &clipboard; }

    // Runs a conversion with the current values. Failures are left to the
    // application object, which shows them.
    void Button1Click();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void scaleLayout();
    void chainTabOrder();
    void centreOnScreen();
    void showPicture();

    const int ppi_;
    const qreal pixelRatio_;  // device pixels to a window coordinate
    QSize layoutSize_;                           // the size the layout is drawn for, at this ppi
    std::vector<std::pair<QWidget*, QRect>> laidOut_;  // where each control sits at that size
    charart::Bitmap picture_;  // what a conversion draws on, until it is shown
    // The last result's bytes, which the clipboard holds, and the one
    // before, which nothing else holds once the clipboard has moved on: the
    // next result is gathered into its memory.
    QByteArray lastResult_;
    QByteArray spareResult_;
    charart::ui::Clipboard* clipboard_;
};
