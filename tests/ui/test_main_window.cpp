// The main window in use: what it shows at start, how the keyboard moves
// through it, and what a click on 开始转换 leaves in the result box, the work
// area and the clipboard, including every way a click can fail.

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMessageBox>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

#include <sys/stat.h>

#include "application.h"
#include "bitmap_image.h"
#include "clipboard.h"
#include "font_configuration.h"
#include "charart/art.h"
#include "charart/font_library.h"
#include "charart/image_writer.h"
#include "main.h"
#include "charart/settings.h"
#include "ui_test_main.h"

using namespace charart;

namespace {

// Marker that init() puts on the clipboard before each test and data row. Finding it there
// afterwards shows that a click wrote nothing.
const QString kClipboardBefore = QStringLiteral("held before the click");

// Gives an empty array when the resource cannot be opened. initTestCase() rules that out first, so
// patchedBack() can index into the header bytes.
QByteArray layoutBack()
{
    QFile file(QStringLiteral(":/charart/back.bmp"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A fresh file each time: writing into a FIFO left by a test would wait
// for a reader.
bool writeBack(const QByteArray& bytes)
{
    QFile::remove(QStringLiteral("back.bmp"));
    QFile file(QStringLiteral("back.bmp"));
    // An empty array counts as written too, since write() returns 0 and 0 equals the size; that is
    // how a zero-byte back.bmp is made. The QFile closes on return, so the bytes are on disk
    // before a click reads them.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The layout's back.bmp with a few header bytes changed.
QByteArray patchedBack(std::initializer_list<std::pair<int, quint8>> bytes, qsizetype length = -1)
{
    // The offsets must lie inside the layout's file. Patching comes before cutting, so an offset
    // may even lie past the length that is kept. Multi-byte fields are little-endian: {10, 0x36},
    // {11, 0x04} makes the pixel offset 0x0436, or 1078, which is 14 + 40 header bytes plus a
    // 1024-byte colour table.
    QByteArray patched = layoutBack();
    for (const auto& [offset, value] : bytes)
        patched[offset] = char(value);
    // A negative length keeps the whole file; 0 would give an empty one.
    return length < 0 ? patched : patched.left(length);
}

QString clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

// QImage calls two images of different formats unequal even when their pixels match, so the pixmap
// is brought to one fixed format before it is compared.
QImage shownImage(const TForm1& form)
{
    return form.Image1->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
}

// What the library itself makes of the same inputs on ./back.bmp.
struct Expected {
    // The rows in order, each ended by CR LF, the last one included. Memo1 and the clipboard are
    // both compared with this exact text.
    QString text;
    QImage image;
};

// Runs the conversion without the window, so a test compares the window's work with the library's
// and needs no stored results. It reads back.bmp from the current folder, so the file must still
// be the one the click used, and ppi must be the form's own or the drawing differs.
Expected libraryResult(const ConversionInputs& inputs, int ppi, Colour ink = kBlack)
{
    // Collects the rows as the conversion hands them over. The inherited constructor takes the two
    // fill strings, which have to be the same ones that go into the plan.
    struct Rows : TextRows {
        using TextRows::TextRows;
        QString all;
        void text(std::string_view row) override { all += QString::fromUtf8(row.data(), qsizetype(row.size())) + "\r\n"; }
    } rows(inputs.foreground, inputs.background);
    // Receives the finished drawing through the pointer given to convert(), so it is declared out
    // here to outlive that call.
    Bitmap picture;
    DrawingOptions options;
    options.ppi = ppi;
    options.ink = ink;
    options.picture.path = "back.bmp";
    convert(ArtPlan(ui::programFonts(), inputs, options), rows, {.drawing = &picture});
    return {rows.all, ui::toQImage(picture)};
}

// Puts the inputs into the controls without a click. The strings pass through UTF-8 both ways, and
// the two choices are zero-based item positions.
void enterInputs(TForm1& form, const ConversionInputs& inputs)
{
    form.Edit1->setText(QString::fromStdString(inputs.text));
    form.Edit2->setText(QString::fromStdString(inputs.foreground));
    form.Edit3->setText(QString::fromStdString(inputs.background));
    form.rg1->setItemIndex(inputs.fontChoice);
    form.RadioGroup1->setItemIndex(inputs.sizeChoice);
}

// The click handler runs once the click event itself is done.
void finishClick(TForm1& form)
{
    // Delivers just the queued calls addressed to the form, at once and without a general turn of
    // the event loop. When it returns the handler has finished, including any error box it opened;
    // with nothing queued it does nothing.
    QCoreApplication::sendPostedEvents(&form, QEvent::MetaCall);
}

// A copy of what an error box showed, taken while the box is still open, so that tests can check
// it after the box has closed.
struct ShownBox {
    QString caption;
    QString text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
};

// Clicks 开始转换 with the mouse, as a user does, and answers every error box
// that comes up meanwhile.
QList<ShownBox> click(TForm1& form)
{
    QList<ShownBox> boxes;
    QTimer watcher;
    // An error box runs its own event loop inside the click and would hold the test there for
    // good. This timer keeps firing in that loop and closes the box. It is declared after the list
    // its lambda writes to, so it is destroyed first.
    watcher.setInterval(5);
    QObject::connect(&watcher, &QTimer::timeout, [&boxes] {
        // Ticks with no modal message box on screen do nothing. If a second box follows the first,
        // a later tick finds it and adds it to the list.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxes << ShownBox{box->windowTitle(), box->text(), box->icon(), box->standardButtons()};
            box->done(QMessageBox::Ok);
        }
    });
    // Must run before the click: finishClick() does not return while a box is open, so a timer
    // started after it would come too late.
    watcher.start();
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    finishClick(form);
    return boxes;
}

// Stands in for a clipboard that cannot be written: it reports failure for whatever it is given
// and leaves the system clipboard untouched.
class RefusingClipboard final : public ui::Clipboard {
public:
    bool putText(const QByteArray&) override { return false; }
};

}  // namespace

// QtTest calls init() and cleanup() around each test function and each data row, so every one
// starts with the layout's back.bmp, the marker on the clipboard and no window in form_. Tests of
// layout and initial values build their own unshown TForm1 at a fixed ppi, which keeps the numbers
// independent of the screen; tests that need focus, keys or the mouse go through showForm().
class TestMainWindow : public QObject {
    Q_OBJECT

private:
    // The current folder for the whole run, so the relative name back.bmp means a file in here. It
    // is deleted with the test object.
    QTemporaryDir folder_;
    // Null in tests that build their own window. Being a member, it is still released by cleanup()
    // when a failed check leaves a test early.
    std::unique_ptr<TForm1> form_;

    // A fresh window, shown and active, for a screen of `ppi` (the primary
    // screen's when 0).
    bool showForm(int ppi = 0)
    {
        form_ = ppi ? std::make_unique<TForm1>(ppi) : std::make_unique<TForm1>();
        form_->show();
        form_->activateWindow();
        // Keyboard focus and selection are dependable only in an active window. False means it did
        // not become active in time, so callers wrap this in QVERIFY.
        return QTest::qWaitForWindowActive(form_.get());
    }

private slots:
    // A failure here keeps the other tests from running. The folder has to change before anything
    // writes back.bmp, which is named by a relative path throughout.
    void initTestCase()
    {
        QVERIFY(folder_.isValid());
        QVERIFY(QDir::setCurrent(folder_.path()));
        QVERIFY(!layoutBack().isEmpty());
    }

    // Rewrites the file each time because several rows replace, shorten or remove it.
    void init()
    {
        QVERIFY(writeBack(layoutBack()));
        QGuiApplication::clipboard()->setText(kClipboardBefore);
    }

    void cleanup() { form_.reset(); }

    // Bounds at 96 ppi, each relative to the control's parent widget, as geometry() reports them.
    void layout_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QRect>("bounds");
        QTest::newRow("Memo1") << "Memo1" << QRect(113, 5, 680, 548);
        QTest::newRow("GroupBox1") << "GroupBox1" << QRect(16, 16, 89, 673);
        QTest::newRow("Image1") << "Image1" << QRect(12, 17, 64, 640);
        QTest::newRow("rg1") << "rg1" << QRect(128, 568, 121, 161);
        QTest::newRow("RadioGroup1") << "RadioGroup1" << QRect(256, 576, 89, 153);
        QTest::newRow("lbl1") << "lbl1" << QRect(360, 581, 60, 12);
        QTest::newRow("Edit2") << "Edit2" << QRect(360, 600, 121, 20);
        QTest::newRow("lbl2") << "lbl2" << QRect(360, 632, 60, 12);
        QTest::newRow("Edit3") << "Edit3" << QRect(360, 648, 121, 20);
        QTest::newRow("Label2") << "Label2" << QRect(360, 675, 156, 12);
        QTest::newRow("Edit1") << "Edit1" << QRect(360, 697, 210, 22);
        QTest::newRow("Button1") << "Button1" << QRect(584, 697, 75, 25);
    }
    void layout()
    {
        QFETCH(QString, control);
        QFETCH(QRect, bounds);
        TForm1 form(96);
        // Looks the control up by object name at any depth, so the names in the data rows must
        // match the object names exactly.
        const auto* widget = form.findChild<QWidget*>(control);
        QVERIFY(widget);
        QCOMPARE(widget->geometry(), bounds);
    }

    void initialValues()
    {
        TForm1 form(96);
        QCOMPARE(form.objectName(), "Form1");
        QCOMPARE(form.windowTitle(), "字符画工具 By tolvan27");
        QCOMPARE(form.size(), QSize(804, 748));
        // Equal minimum and maximum sizes are what keep the user from resizing the window.
        QCOMPARE(form.minimumSize(), form.size());
        QCOMPARE(form.maximumSize(), form.size());
        const Qt::WindowFlags flags = form.windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint) && flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint) && !flags.testFlag(Qt::WindowMaximizeButtonHint));
        QCOMPARE(form.palette().color(QPalette::Window), form.palette().color(QPalette::Button));
        // One pixel of difference, summed over both axes, is allowed for rounding when a centre
        // falls between two pixels.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            QVERIFY((form.geometry().center() - screen->geometry().center()).manhattanLength() <= 1);

        QCOMPARE(form.font().family(), "宋体");
        QCOMPARE(form.font().pixelSize(), 12);
        QCOMPARE(form.Edit1->font().family(), "宋体");
        QCOMPARE(form.Edit1->font().pixelSize(), 14);

        QCOMPARE(form.Memo1->text(), "");
        QVERIFY(!form.Memo1->isReadOnly());
        QCOMPARE(form.Memo1->frameShape(), QFrame::Box);
        QCOMPARE(form.Memo1->frameShadow(), QFrame::Plain);
        QCOMPARE(form.Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(form.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(form.Memo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);

        QCOMPARE(form.GroupBox1->title(), "工作区");
        QCOMPARE(shownImage(form), ui::toQImage(Bitmap(64, 640)));

        QCOMPARE(form.rg1->title(), "字形设置");
        // Item indexes start at 0, so this is the sixth font; the size group starts on its first
        // item.
        QCOMPARE(form.rg1->itemIndex(), 5);
        QCOMPARE(form.RadioGroup1->title(), "字号设置");
        QCOMPARE(form.RadioGroup1->itemIndex(), 0);

        QCOMPARE(form.lbl1->text(), "前景字符：");
        QCOMPARE(form.Edit2->text(), "■");
        QCOMPARE(form.lbl2->text(), "背景字符：");
        // An ideographic space, so the box looks empty although it holds one character.
        QCOMPARE(form.Edit3->text(), "\u3000");
        QCOMPARE(form.Label2->text(), "请输入要转换的汉字或字符：");
        QCOMPARE(form.Label2->palette().color(QPalette::WindowText), QColor(Qt::blue));
        QCOMPARE(form.Edit1->text(), "墨韵书坊");

        QCOMPARE(form.Button1->text(), "开始转换");
        // The hint is kept only as a property; the tool tip is empty, so hovering shows nothing.
        QCOMPARE(form.Button1->property("hint").toString(), "转换后自动复制到剪切板");
        QCOMPARE(form.Button1->toolTip(), "");
        QVERIFY(!form.Button1->isDefault());
    }

    // The layout keeps its own copy of the item texts; they must not drift
    // from the tables the conversion reads its choices from.
    void itemTextsMatchTheSettingsTables()
    {
        // Whole lists are compared, so order and count matter as well as wording: the item index
        // is what the conversion gets as its choice, and a swapped pair would silently pick the
        // wrong entry.
        TForm1 form(96);
        QStringList fonts, sizes;
        // The length is passed along because a string view need not end in a null character.
        for (const FontEntry& entry : kFontTable)
            fonts << QString::fromUtf8(entry.itemText.data(), qsizetype(entry.itemText.size()));
        for (const SizeEntry& entry : kSizeTable)
            sizes << QString::fromUtf8(entry.itemText.data(), qsizetype(entry.itemText.size()));
        QCOMPARE(form.rg1->items(), fonts);
        QCOMPARE(form.RadioGroup1->items(), sizes);
    }

    // 宋体 must land on the face the canvas draws with, and ■ must be as wide
    // as an ideographic space, or the rows in the box do not line up.
    void windowFontIsTheCanvasFace()
    {
        TForm1 form(96);
        const std::optional<FaceInfo> face = ui::programFonts().preferredFace("宋体");
        QVERIFY(face);
        // QFontInfo names the face the system really matched, while QFont::family() would just
        // repeat the name that was asked for.
        QCOMPARE(QFontInfo(form.Memo1->font()).family(), QString::fromStdString(face->family));
        const QFontMetrics metrics(form.Memo1->font());
        QCOMPARE(metrics.horizontalAdvance("■"), metrics.horizontalAdvance("\u3000"));
    }

    void scaling_data()
    {
        QTest::addColumn<int>("ppi");
        QTest::addColumn<QSize>("client");
        QTest::addColumn<int>("windowFont");
        QTest::addColumn<int>("edit1Font");
        QTest::addColumn<QRect>("memo");
        QTest::addColumn<QRect>("image");
        QTest::newRow("96 ppi: as drawn") << 96 << QSize(804, 748) << 12 << 14 << QRect(113, 5, 680, 548)
                                          << QRect(12, 17, 64, 640);
        // This row tells the two possible scales apart. The font is 12 * 100 / 96 = 12.5, rounded
        // to 13, and the layout then follows the font: 804 * 13 / 12 = 871, where scaling by ppi
        // would give about 838.
        QTest::newRow("100 ppi: 13 px") << 100 << QSize(871, 810) << 13 << 15 << QRect(122, 5, 737, 594)
                                        << QRect(13, 18, 64, 640);
        QTest::newRow("120 ppi: 15 px") << 120 << QSize(1005, 935) << 15 << 18 << QRect(141, 6, 850, 685)
                                        << QRect(15, 21, 64, 640);
        // Halves round up: Memo1's left edge is 113 * 1.5 = 169.5, giving 170, and its top is 5 *
        // 1.5 = 7.5, giving 8.
        QTest::newRow("144 ppi: 18 px") << 144 << QSize(1206, 1122) << 18 << 21 << QRect(170, 8, 1020, 822)
                                        << QRect(18, 26, 64, 640);
        QTest::newRow("72 ppi: 9 px") << 72 << QSize(603, 561) << 9 << 11 << QRect(85, 4, 510, 411)
                                      << QRect(9, 13, 64, 640);
    }
    void scaling()
    {
        QFETCH(int, ppi);
        QFETCH(QSize, client);
        QFETCH(int, windowFont);
        QFETCH(int, edit1Font);
        QFETCH(QRect, memo);
        QFETCH(QRect, image);
        TForm1 form(ppi);
        QCOMPARE(form.size(), client);
        QCOMPARE(form.minimumSize(), client);
        QCOMPARE(form.maximumSize(), client);
        QCOMPARE(form.font().pixelSize(), windowFont);
        QCOMPARE(form.Edit1->font().pixelSize(), edit1Font);
        QCOMPARE(form.Memo1->geometry(), memo);
        // Image1 moves with the layout but keeps its picture's size.
        QCOMPARE(form.Image1->geometry(), image);
    }

    void tabCycle()
    {
        QVERIFY(showForm());
        TForm1& form = *form_;
        QCOMPARE(QApplication::focusWidget(), form.Edit1);
        QCOMPARE(form.Edit1->selectedText(), form.Edit1->text());

        // Each radio group is a single stop, its selected button: item 5 and item 0 at start. The
        // list ends on Edit1, which closes the cycle.
        const QList<QWidget*> forward{form.Button1, form.Memo1, form.Edit2, form.Edit3, form.rg1->buttons()[5],
                                      form.RadioGroup1->buttons()[0], form.Edit1};
        for (QWidget* next : forward) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        // Tab went through Memo1 on the way, and an empty box shows that it moved the focus and
        // typed no tab character.
        QCOMPARE(form.Memo1->text(), "");

        const QList<QWidget*> backward{form.RadioGroup1->buttons()[0], form.rg1->buttons()[5], form.Edit3,
                                       form.Edit2, form.Memo1, form.Button1, form.Edit1};
        for (QWidget* next : backward) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), next);
        }

        // Another selected item becomes the group's stop.
        QTest::mouseClick(form.rg1->buttons()[2], Qt::LeftButton);
        QCOMPARE(form.rg1->itemIndex(), 2);
        // Puts the focus just before the font group, so that one Tab shows which of its buttons is
        // the stop.
        form.Edit3->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(form.Edit3, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.rg1->buttons()[2]);
        // Arrow keys move the selection within the group, here from item 2 to item 3.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(form.rg1->itemIndex(), 3);
    }

    void oneLineBoxesSelectAllOnKeyboardFocus()
    {
        QVERIFY(showForm());
        TForm1& form = *form_;
        // Starts one stop before Edit2, so that the Tab key itself brings the focus there.
        form.Memo1->setFocus(Qt::TabFocusReason);
        QTest::keyClick(form.Memo1, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.Edit2);
        QCOMPARE(form.Edit2->selectedText(), "■");
        QTest::keyClick(form.Edit2, Qt::Key_Tab);
        QCOMPARE(form.Edit3->selectedText(), "\u3000");

        // Focus given by code selects everything too, just like focus from the keyboard.
        form.Edit1->setFocus(Qt::OtherFocusReason);
        QCOMPARE(form.Edit1->selectedText(), form.Edit1->text());

        // A click places the cursor instead.
        QTest::mouseClick(form.Edit2, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), form.Edit2);
        QCOMPARE(form.Edit2->selectedText(), "");
    }

    // Enter in a one-line box must not press Button1, which is why that button is not the default
    // one; it starts a conversion only when the button itself has the focus.
    void keysThatStartAConversion_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("converts");
        QTest::newRow("Enter in Edit1") << "Edit1" << int(Qt::Key_Return) << false;
        QTest::newRow("keypad Enter in Edit1") << "Edit1" << int(Qt::Key_Enter) << false;
        QTest::newRow("Enter in Edit3") << "Edit3" << int(Qt::Key_Return) << false;
        QTest::newRow("Space on Button1") << "Button1" << int(Qt::Key_Space) << true;
        QTest::newRow("Enter on Button1") << "Button1" << int(Qt::Key_Return) << true;
    }
    void keysThatStartAConversion()
    {
        QFETCH(QString, control);
        QFETCH(int, key);
        QFETCH(bool, converts);
        QVERIFY(showForm());
        auto* widget = form_->findChild<QWidget*>(control);
        widget->setFocus(Qt::TabFocusReason);
        QTest::keyClick(widget, Qt::Key(key));
        finishClick(*form_);
        // The controls are untouched, so default inputs describe what the window holds. In the
        // rows that must not convert, the result serves no check and the box has to stay empty.
        const Expected expected = libraryResult(ConversionInputs{}, form_->ppi());
        QCOMPARE(form_->Memo1->text(), converts ? expected.text : QString());
        QCOMPARE(clipboardText(), converts ? expected.text : kClipboardBefore);
    }

    // A ppi of 0 means the primary screen's, and an invalid colour leaves the window's text colour
    // alone, with black expected as ink.
    void clickShowsTheResult_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("foreground");
        QTest::addColumn<QString>("background");
        QTest::addColumn<int>("font");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("ppi");
        QTest::addColumn<QColor>("ink");
        const ConversionInputs d;
        const QString text = QString::fromStdString(d.text);
        QTest::newRow("layout values") << text << "■" << "\u3000" << 5 << 0 << 0 << QColor();
        QTest::newRow("楷体, 28 points") << text << "■" << "\u3000" << 7 << 3 << 0 << QColor();
        QTest::newRow("own fill strings") << "字A" << "#" << ".." << 0 << 1 << 0 << QColor();
        QTest::newRow("empty text") << "" << "■" << "\u3000" << 5 << 0 << 0 << QColor();
        QTest::newRow("letters in pairs, 方正大黑简体") << "WM ok 墨" << "■" << "\u3000" << 4 << 1 << 0 << QColor();
        QTest::newRow("120 ppi") << text << "■" << "\u3000" << 5 << 2 << 120 << QColor();
        QTest::newRow("ink is the window text colour")
            << text << "■" << "\u3000" << 5 << 0 << 0 << QColor(0x20, 0x40, 0x60);
    }
    void clickShowsTheResult()
    {
        QFETCH(QString, text);
        QFETCH(QString, foreground);
        QFETCH(QString, background);
        QFETCH(int, font);
        QFETCH(int, size);
        QFETCH(int, ppi);
        QFETCH(QColor, ink);
        QVERIFY(showForm(ppi));
        TForm1& form = *form_;
        // Filled by position: text, foreground, background, font, size. A change in the order of
        // the struct's members would have to be followed here.
        const ConversionInputs inputs{text.toStdString(), foreground.toStdString(), background.toStdString(), font,
                                      size};
        enterInputs(form, inputs);
        Colour inkColour = kBlack;
        if (ink.isValid()) {
            QPalette colours = form.palette();
            colours.setColor(QPalette::WindowText, ink);
            // Set before the click, so that the conversion finds the new colour. The expected
            // drawing gets the same red, green and blue through makeColour().
            form.setPalette(colours);
            inkColour = makeColour(std::uint8_t(ink.red()), std::uint8_t(ink.green()), std::uint8_t(ink.blue()));
        }

        // No error box may appear. Checking this first gives a clearer failure than a mismatch in
        // the text would.
        QCOMPARE(click(form).size(), 0);

        const Expected expected = libraryResult(inputs, form.ppi(), inkColour);
        QCOMPARE(form.Memo1->text(), expected.text);
        QCOMPARE(clipboardText(), expected.text);
        QCOMPARE(shownImage(form), expected.image);
        QCOMPARE(form.Image1->size(), expected.image.size());
    }

    void eachClickStartsAfresh()
    {
        QVERIFY(showForm());
        TForm1& form = *form_;
        // Text typed by hand must vanish with the click, not stay in front of the rows.
        QTest::keyClicks(form.Memo1, "typed before the click");
        QCOMPARE(click(form).size(), 0);
        const QString first = form.Memo1->text();
        const QImage drawing = shownImage(form);
        QCOMPARE(first, libraryResult(ConversionInputs{}, form.ppi()).text);

        // Without the marker, the clipboard check below would pass on what the first click left
        // there.
        QGuiApplication::clipboard()->setText(kClipboardBefore);
        QCOMPARE(click(form).size(), 0);
        // An equal text shows that rows replace the old ones and do not add to them; the equal
        // drawing further down shows that it starts again from the picture and not from the last
        // result.
        QCOMPARE(form.Memo1->text(), first);
        QCOMPARE(clipboardText(), first);
        QCOMPARE(shownImage(form), drawing);
    }

    // Image1 takes the size of whatever back.bmp holds, even beyond the
    // work area, except that an empty picture (a zero-byte file) leaves the
    // size alone since there is nothing to size it to.
    void imageTakesThePictureSize_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("image");
        QTest::newRow("smaller") << QSize(40, 100) << QSize(40, 100);
        QTest::newRow("larger than the work area") << QSize(200, 800) << QSize(200, 800);
        // A default QSize is invalid (-1 by -1) and tells the test to write an empty file. The
        // expected size is the one Image1 has at start.
        QTest::newRow("zero-byte file") << QSize() << QSize(64, 640);
    }
    void imageTakesThePictureSize()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, image);
        // Either branch replaces the back.bmp that init() wrote, and does so before the click that
        // loads it.
        if (picture.isValid())
            writeImage(Bitmap(picture.width(), picture.height()), "back.bmp");
        else
            QVERIFY(writeBack({}));
        QVERIFY(showForm());
        TForm1& form = *form_;
        QCOMPARE(click(form).size(), 0);
        QCOMPARE(form.Memo1->text(), libraryResult(ConversionInputs{}, form.ppi()).text);
        QCOMPARE(form.Image1->size(), image);
        // The pixmap is null for the zero-byte file and for no other row, while the control keeps
        // its size.
        QCOMPARE(form.Image1->pixmap().isNull(), !picture.isValid());
    }

    void failedLoadLeavesTheWindowAsItWas_data()
    {
        QTest::addColumn<QString>("kind");  // of back.bmp: "file", "missing" or "fifo"
        QTest::addColumn<QByteArray>("back");
        QTest::addColumn<QString>("message");
        // The message holds the full path. QtTest calls this function after initTestCase(), so the
        // current folder is already the temporary one.
        const QString cannotOpen = "Cannot open file \"" + QDir::currentPath() + "/back.bmp\". ";
        QTest::newRow("missing") << "missing" << QByteArray() << cannotOpen + "No such file or directory.";
        // Nothing writes to the FIFO: the click must not wait for a writer.
        QTest::newRow("FIFO with no writer") << "fifo" << QByteArray() << cannotOpen + "No such device or address.";
        // Five bytes end inside the 14-byte file header, which is a read error. The next row has
        // 20 bytes, enough for that header, and fails on the missing BM mark.
        QTest::newRow("5 bytes") << "file" << QByteArray("BM\x36\xe0\x01", 5) << "Stream read error.";
        QTest::newRow("20 bytes, not BM") << "file" << QByteArray(20, 'x') << "Bitmap image is not valid.";
        QTest::newRow("ends inside the header") << "file" << layoutBack().left(20) << "Bitmap image is not valid.";
        // Offset 26 is the plane count, which the BMP format fixes at 1.
        QTest::newRow("two planes") << "file" << patchedBack({{26, 2}}) << "Bitmap image is not valid.";
        // 8 bits per pixel: a 1024-byte colour table, cut short.
        QTest::newRow("ends inside the colour table")
            << "file" << patchedBack({{28, 8}, {10, 0x36}, {11, 0x04}}, 100) << "Stream read error.";
        // Bytes 18 to 21 are the width, lowest byte first, so this asks for 0x7fffffff =
        // 2,147,483,647 pixels a row. Code 12 is ENOMEM on Linux.
        QTest::newRow("too large to hold")
            << "file" << patchedBack({{18, 0xff}, {19, 0xff}, {20, 0xff}, {21, 0x7f}})
            << "System Error.  Code: 12.\r\nCannot allocate memory.";
    }
    void failedLoadLeavesTheWindowAsItWas()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, back);
        QFETCH(QString, message);
        QVERIFY(showForm());
        TForm1& form = *form_;
        // A good click first, so that there are rows and a drawing for the failed one to clear or
        // keep.
        QCOMPARE(click(form).size(), 0);
        const QImage drawing = shownImage(form);
        const QString rows = form.Memo1->text();
        QVERIFY(!rows.isEmpty());

        QGuiApplication::clipboard()->setText(kClipboardBefore);
        // For the other two kinds the file is just removed; the FIFO then takes its name, since
        // mkfifo() fails on a name that exists.
        QVERIFY(kind == "file" ? writeBack(back) : QFile::remove("back.bmp"));
        if (kind == "fifo")
            QCOMPARE(::mkfifo("back.bmp", 0600), 0);
        const QList<ShownBox> boxes = click(form);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].caption, ui::Application::instance()->title());
        QCOMPARE(boxes[0].text, message);
        QCOMPARE(boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(boxes[0].buttons, QMessageBox::Ok);
        // The old rows are gone although the load failed, while the drawing and the clipboard stay
        // as they were.
        QCOMPARE(form.Memo1->text(), "");
        QCOMPARE(shownImage(form), drawing);
        QCOMPARE(clipboardText(), kClipboardBefore);

        // The window is idle again and the next click works.
        QVERIFY(writeBack(layoutBack()));
        // Writing the file again also replaced the FIFO. No error box and the same rows as before
        // show that the failure left nothing behind in the window.
        QCOMPARE(click(form).size(), 0);
        QCOMPARE(form.Memo1->text(), rows);
    }

    void refusedClipboardKeepsTheResultOnScreen()
    {
        QVERIFY(showForm());
        TForm1& form = *form_;
        RefusingClipboard refusing;
        // The form takes the object itself and no copy is made here, so it has to be alive when
        // the click uses it.
        form.setClipboard(refusing);
        const QList<ShownBox> boxes = click(form);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, "Cannot open clipboard.");
        QCOMPARE(boxes[0].icon, QMessageBox::Critical);
        const Expected expected = libraryResult(ConversionInputs{}, form.ppi());
        // Unlike a failed load, a refused clipboard comes with complete rows and a new drawing;
        // only the copy is lost, and the marker is still on the clipboard.
        QCOMPARE(form.Memo1->text(), expected.text);
        QCOMPARE(shownImage(form), expected.image);
        QCOMPARE(clipboardText(), kClipboardBefore);
    }
};

CHARART_UI_TEST_MAIN(TestMainWindow)

#include "test_main_window.moc"
