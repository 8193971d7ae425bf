// The window on a screen smaller than its layout, in a real X server: at
// 1000 × 600 every control is inside the client area and can be used, the
// result box takes the space the window has, and a click still fills the
// box and the clipboard, which another client (xclip) reads. Run by
// with_xvfb.sh.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <initializer_list>

#include "application.h"
#include "charart/art.h"
#include "charart/error.h"
#include "font_configuration.h"
#include "main.h"
#include "ui_test_main.h"

using namespace charart;

namespace {

QByteArray libraryResult(const TForm1& form)
{
    ConversionInputs inputs;
    inputs.text = form.Edit1->text().toStdString();
    struct Rows : TextRows {
        using TextRows::TextRows;
        QByteArray utf8;
        void text(std::string_view row) override { utf8 += QByteArray(row.data(), qsizetype(row.size())) + "\r\n"; }
    } rows(inputs.foreground, inputs.background);
    DrawingOptions options;
    options.ppi = form.ppi();
    options.picture.path = "back.bmp";
    Bitmap picture;
    convert(ArtPlan(ui::programFonts(), inputs, options), rows, {.drawing = &picture});
    return rows.utf8;
}

QByteArray pasted()
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {"-out", "-selection", "clipboard", "-target", "UTF8_STRING"});
    // The window answers from its event loop meanwhile.
    if (!QTest::qWaitFor([&] { return xclip.state() == QProcess::NotRunning; }, 60'000))
        return "xclip did not finish";
    return xclip.readAllStandardOutput();
}

}  // namespace

class TestWindowFits : public QObject {
    Q_OBJECT

private:
    QTemporaryDir folder_;

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), "xcb");
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty(),
                 "xclip is missing; scripts/install-deps installs it");
        QVERIFY(folder_.isValid());
        QVERIFY(QDir::setCurrent(folder_.path()));
        QVERIFY(QFile::copy(QStringLiteral(":/charart/back.bmp"), QStringLiteral("back.bmp")));
    }

    void everyControlIsReachableAtTheSmallSize()
    {
        TForm1 form(96);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.resize(1000, 600);
        QTRY_COMPARE(form.size(), QSize(1000, 600));

        QList<QWidget*> controls{form.Memo1, form.GroupBox1, form.rg1,   form.RadioGroup1, form.lbl1,  form.Edit2,
                                 form.lbl2,  form.Edit3,     form.Label2, form.Edit1,      form.Button1};
        for (QRadioButton* item : form.rg1->buttons())
            controls << item;
        for (QRadioButton* item : form.RadioGroup1->buttons())
            controls << item;
        for (QWidget* control : controls) {
            const QRect bounds(control->mapTo(&form, QPoint(0, 0)), control->size());
            QVERIFY2(form.rect().contains(bounds), qPrintable(control->objectName() + " is outside the window"));
            QVERIFY(control->isVisible());
        }
        // The box took the width the window gained and gave up the height
        // it lost; the controls under it kept their order, left to right.
        QCOMPARE(form.Memo1->geometry(), QRect(113, 5, 680 + 196, 548 - 148));
        QVERIFY(form.Memo1->geometry().bottom() < form.rg1->geometry().top());
        QVERIFY(form.rg1->x() < form.RadioGroup1->x() && form.RadioGroup1->x() < form.Edit1->x() &&
                form.Edit1->x() < form.Button1->x());
        QCOMPARE(form.Button1->text(), "开始转换");

        // Pressed where it is shown, the button still converts.
        form.activateWindow();
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        const QByteArray expected = libraryResult(form);
        QTRY_VERIFY_WITH_TIMEOUT(!form.Memo1->isFilling() && !form.Memo1->text().isEmpty(), 30'000);
        QCOMPARE(form.Memo1->text(), QString::fromUtf8(expected));
        QCOMPARE(pasted(), expected);

        // It goes no smaller than a 1280 × 720 screen less a panel needs.
        form.resize(400, 300);
        QTRY_COMPARE(form.size(), form.minimumSize());
        QVERIFY(form.minimumWidth() <= 1000 && form.minimumHeight() <= 600);
    }

    // A back.bmp FIFO whose writer is there and never sends: the click ends
    // at once in the window's message instead of freezing the window.
    void aFifoThatNeverSendsIsRefusedAtOnce()
    {
        QTemporaryDir fifoFolder;
        QVERIFY(fifoFolder.isValid());
        QVERIFY(QDir::setCurrent(fifoFolder.path()));
        QCOMPARE(::mkfifo("back.bmp", 0600), 0);
        const int writer = ::open("back.bmp", O_RDWR | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(writer >= 0);
        TForm1 form(96);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QString message;
        try {
            form.Button1Click();
        } catch (const Error& error) {
            message = QString::fromStdString(withFinalPeriod(error.what()));
        }
        ::close(writer);
        QVERIFY(QDir::setCurrent(folder_.path()));
        QCOMPARE(message, "Cannot open file \"" + fifoFolder.path() + "/back.bmp\". No such device or address.");
        QCOMPARE(form.Memo1->text(), "");
    }

    // Started on a screen too small for its layout, the window shrinks to
    // the free area and is placed inside it.
    void fitsTheScreenItOpensOn()
    {
        TForm1 form(96);
        const QRect room = form.screen()->availableGeometry();
        form.fitToScreen();
        QVERIFY(form.height() <= room.height());
        QVERIFY(room.contains(form.geometry()));
    }
};

CHARART_UI_TEST_MAIN(TestWindowFits)

#include "test_window_fits.moc"
