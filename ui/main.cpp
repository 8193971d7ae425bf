#include "main.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QResizeEvent>
#include <QStyle>
#include <QRadioButton>
#include <QScreen>

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "back_picture.h"
#include "bitmap_image.h"
#include "byte_array_sink.h"
#include "clipboard.h"
#include "charart/request.h"
#include "charart/error.h"
#include "font_configuration.h"
#include "form_scaling.h"
#include "window_request.h"

using namespace charart;
using namespace charart::ui;

namespace {

// The .ui format keeps font sizes in points only, so the layout's pixel
// heights live here.
constexpr int kWindowFontHeight = kLayoutTextHeight;
constexpr int kEdit1FontHeight = 14;

// The smallest the layout goes: the result box keeps 360 of its 548 pixels
// of height, and the window fits a 1280 × 720 screen with a panel and a
// title bar to spare.
constexpr QSize kMinimumLayoutSize(804, 560);

// Under Qt's high-DPI scaling a screen of Xft.dpi 120 reports 96 logical
// dots per inch and 1.25 device pixels to each; the art wants the 120.
int primaryScreenPpi()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->logicalDotsPerInchY() * screen->devicePixelRatio()) : kLayoutPpi;
}

qreal primaryScreenPixelRatio()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1;
}

SystemClipboard& systemClipboard()
{
    static SystemClipboard clipboard;
    return clipboard;
}

void setPixelHeight(QWidget& widget, int height)
{
    QFont font = widget.font();
    font.setPixelSize(height);
    widget.setFont(font);
}

}  // namespace

TForm1::TForm1(QWidget* parent) : TForm1(primaryScreenPpi(), parent, primaryScreenPixelRatio()) {}

TForm1::TForm1(int ppi, QWidget* parent, qreal pixelRatio)
    : QWidget(parent), ppi_(ppi), pixelRatio_(pixelRatio > 0 ? pixelRatio : 1), clipboard_(&systemClipboard())
{
    setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Button));
    setPalette(colours);

    scaleLayout();
    chainTabOrder();
    Edit1->setFocus();
    Edit1->selectAll();
    // Queued, so that a failure reaches the application object through
    // Qt's event delivery alone, not by unwinding the button's own click
    // handling, which is built without exception support.
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click, Qt::QueuedConnection);
    centreOnScreen();
}

void TForm1::Button1Click()
{
    // A click while the box still fills from the last one starts over.
    Memo1->stopFilling();

    WindowInputs inputs;
    inputs.text = Edit1->text().toStdString();
    inputs.ink = Edit2->text().toStdString();
    inputs.blank = Edit3->text().toStdString();
    inputs.fontChoice = rg1->itemIndex();
    inputs.sizeChoice = RadioGroup1->itemIndex();
    inputs.ppi = ppi_;
    const QColor ink = palette().color(QPalette::WindowText);
    inputs.textColour = makeColour(std::uint8_t(ink.red()), std::uint8_t(ink.green()), std::uint8_t(ink.blue()));
    inputs.picture = backPicturePath();

    ByteArraySink result(std::move(spareResult_));
    try {
        refuseStreams(inputs.picture);
        Conversion(programFonts(), windowRequest(inputs)).write(result, {.drawing = &picture_});
    } catch (...) {
        // A long result takes a while to empty out of the box, so on success
        // its next text replaces it only after the clipboard has the rows.
        Memo1->clear();
        throw;
    }
    showPicture();

    // The clipboard takes the rows as they came, at once; the box shows the
    // first of them now and takes the rest while the window keeps serving
    // its user and the clients pasting them.
    const bool copied = clipboard_->putText(result.bytes());
    Memo1->fill(result.bytes());
    spareResult_ = std::exchange(lastResult_, result.bytes());
    // A long result's memory is not held on to for short ones.
    if (spareResult_.capacity() > 2 * lastResult_.size() + (qsizetype(1) << 20))
        spareResult_ = QByteArray();
    if (!copied)
        throw Error(Error::Kind::Resource, "Cannot open clipboard");
}

// The layout is drawn for 96 ppi. The window font follows the screen's
// resolution, and when its height moves off the layout's, every control and
// the client area grow or shrink with it. Its coordinates are Qt's, which
// already grow by the pixel ratio.
void TForm1::scaleLayout()
{
    const int textHeight = fontHeightFor(kWindowFontHeight, qRound(ppi_ / pixelRatio_));
    const LayoutScale scale(textHeight);
    // The controls speak in the desktop's own face, at the height the
    // layout is drawn for; the result box and the text box keep the face
    // the art is drawn in, where ■ and U+3000 have one width.
    QFont desktop = QApplication::font();
    desktop.setPixelSize(textHeight);
    setFont(desktop);
    setPixelHeight(*Memo1, textHeight);
    setPixelHeight(*Edit1, scale.apply(kEdit1FontHeight));
    if (!scale.isIdentity()) {
        for (QWidget* control : std::initializer_list<QWidget*>{Memo1, GroupBox1, Image1, rg1, RadioGroup1, lbl1,
                                                                Edit2, lbl2, Edit3, Label2, Edit1, Button1})
            control->setGeometry(scale.apply(control->geometry()));
    }
    layoutSize_ = scale.apply(size());
    for (QWidget* control : std::initializer_list<QWidget*>{Memo1, GroupBox1, rg1, RadioGroup1, lbl1, Edit2, lbl2,
                                                            Edit3, Label2, Edit1, Button1})
        laidOut_.push_back({control, control->geometry()});
    setMinimumSize(scale.apply(kMinimumLayoutSize));
    resize(layoutSize_);
    // Image1 sizes itself to its picture.
    if (const QPixmap picture = Image1->pixmap(); !picture.isNull())
        Image1->resize(picture.deviceIndependentSize().toSize());
}

// The result box takes whatever the window gains or loses; the work area
// grows downwards with it, and the row of controls under the box keeps to
// the bottom edge.
void TForm1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QSize change = size() - layoutSize_;
    for (const auto& [control, bounds] : laidOut_) {
        if (control == Memo1)
            control->setGeometry(bounds.adjusted(0, 0, change.width(), change.height()));
        else if (control == GroupBox1)
            control->setGeometry(bounds.adjusted(0, 0, 0, change.height()));
        else
            control->setGeometry(bounds.translated(0, change.height()));
    }
}

void TForm1::fitToScreen()
{
    const QScreen* screen = this->screen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    resize(size().boundedTo(room.size() - QSize(0, titleBar)).expandedTo(minimumSize()));
    move(room.center() - rect().center());
}

// Every item of a radio group is chained; the group itself lets only its
// selected item stop the Tab key.
void TForm1::chainTabOrder()
{
    QList<QWidget*> order{Edit1, Button1, Memo1, Edit2, Edit3};
    for (QRadioButton* item : rg1->buttons())
        order << item;
    for (QRadioButton* item : RadioGroup1->buttons())
        order << item;
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void TForm1::centreOnScreen()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

// The drawing is shown a pixel of it to a device pixel, as the art was
// drawn. An empty picture leaves Image1 its size.
void TForm1::showPicture()
{
    // Handed over, not copied: a picture 8192 pixels square takes 256 MiB,
    // and nothing needs the drawing once it is shown.
    QImage image = toQImage(std::exchange(picture_, Bitmap()));
    image.setDevicePixelRatio(pixelRatio_);
    const QSize size = image.deviceIndependentSize().toSize();
    Image1->setPixmap(QPixmap::fromImage(std::move(image)));
    if (!size.isEmpty())
        Image1->resize(size);
}
