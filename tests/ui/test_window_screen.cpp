// The window on a screen of 120 dots per inch (Xft.dpi: 120, as a desktop
// set to 125 % gives it), in a real X server under Qt's own high-DPI
// scaling: the window reads the resolution off the screen and draws
// `charart-cli --ppi 120`'s art, shown a pixel of it to a device pixel; a
// picture 8192 pixels square is held about once; damaged pictures are
// told in plain words in the window's box. Run by with_xvfb.sh with
// CHARART_XFT_DPI=120.

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <memory>
#include <string>

#include "application.h"
#include "main.h"
#include "ui_test_main.h"

namespace {

QByteArray pasted()
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {"-out", "-selection", "clipboard", "-target", "UTF8_STRING"});
    // The window answers from its event loop meanwhile.
    if (!QTest::qWaitFor([&] { return xclip.state() == QProcess::NotRunning; }, 60'000))
        return "xclip did not finish";
    return xclip.readAllStandardOutput();
}

// The process's resident memory now, and at its peak so far, in bytes.
struct Memory {
    long long now = 0;
    long long peak = 0;
};
Memory memory()
{
    Memory memory;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:"))
            memory.now = std::stoll(line.substr(6)) * 1024;
        else if (line.starts_with("VmHWM:"))
            memory.peak = std::stoll(line.substr(6)) * 1024;
    }
    return memory;
}

// Clicks the button as a user does and answers every box that comes up,
// returning their texts.
QStringList click(TForm1& form)
{
    QStringList boxes;
    QTimer watcher;
    watcher.setInterval(5);
    QObject::connect(&watcher, &QTimer::timeout, [&boxes] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxes << box->text();
            box->done(QMessageBox::Ok);
        }
    });
    watcher.start();
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(&form, QEvent::MetaCall);
    return boxes;
}

bool copyBack(const QString& from)
{
    QFile::remove(QStringLiteral("back.bmp"));
    return QFile::copy(from, QStringLiteral("back.bmp"));
}

}  // namespace

class TestWindowScreen : public QObject {
    Q_OBJECT

private:
    QTemporaryDir folder_;

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), "xcb");
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty(),
                 "xclip is missing; scripts/install-deps installs it");
        // What the screen says, as Qt 6 scales for it: 96 logical dots of
        // 1.25 device pixels each.
        const QScreen* screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        QCOMPARE(screen->devicePixelRatio(), 1.25);
        QCOMPARE(qRound(screen->logicalDotsPerInchY()), 96);
        QVERIFY(folder_.isValid());
        QVERIFY(QDir::setCurrent(folder_.path()));
    }

    void theArtIsDrawnAtTheScreensResolution()
    {
        QVERIFY(copyBack(QStringLiteral(":/charart/back.bmp")));
        TForm1 form;
        QCOMPARE(form.ppi(), 120);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(click(form), QStringList());
        QTRY_VERIFY_WITH_TIMEOUT(!form.Memo1->isFilling() && !form.Memo1->text().isEmpty(), 30'000);

        QProcess cli;
        cli.start(QStringLiteral(CHARART_CLI),
                  {"--encoding", "UTF-8", "--crlf", "--ppi", "120", "-b", "back.bmp", "-f", "F", "-s", "A", "--fg",
                   "■", "--bg", "　", "--image", "drawing.png", form.Edit1->text()});
        QVERIFY(cli.waitForFinished(60'000));
        QCOMPARE(cli.exitCode(), 0);
        const QByteArray expected = cli.readAllStandardOutput();
        QVERIFY(!expected.isEmpty());
        QCOMPARE(pasted(), expected);
        QCOMPARE(form.Memo1->text(), QString::fromUtf8(expected));

        // The drawing is shown at its own size in device pixels.
        const QImage drawing(QStringLiteral("drawing.png"));
        QVERIFY(!drawing.isNull());
        const QPixmap shown = form.Image1->pixmap();
        QCOMPARE(shown.size(), drawing.size());
        QCOMPARE(shown.devicePixelRatio(), 1.25);
        QCOMPARE(form.Image1->size(), (QSizeF(drawing.size()) / 1.25).toSize());
    }

    // 8192 × 8192 pixels are 256 MiB as the library holds them; the window
    // shows the drawing in that same memory.
    void aLargePictureIsHeldOnce()
    {
        QVERIFY(copyBack(QStringLiteral(CHARART_TEST_DATA "/bad/png-8192-square-held-twice-by-the-window.png")));
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const Memory before = memory();
        QCOMPARE(click(form), QStringList());
        QTRY_VERIFY_WITH_TIMEOUT(!form.Memo1->isFilling(), 30'000);
        QCoreApplication::processEvents();
        const Memory after = memory();
        constexpr long long kPicture = 8192LL * 8192 * 4;
        QVERIFY2(after.peak - before.now < kPicture * 5 / 4,
                 qPrintable(QString::number((after.peak - before.now) >> 20) + " MiB more at the peak"));
        QCOMPARE(form.Image1->pixmap().size(), QSize(8192, 8192));
    }

    void damagedPicturesSayWhyInPlainWords_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        const auto invalid = [](const char* format, const char* why) {
            return QStringLiteral("\"back.bmp\" is not a valid %1 picture: %2.").arg(format, why);
        };
        QTest::newRow("PNG, bad checksum") << "png-bad-crc.png" << invalid("PNG", "its data is damaged");
        QTest::newRow("PNG, zeros") << "png-signature-then-zeros.png" << invalid("PNG", "its data is damaged");
        QTest::newRow("PNG, cut short") << "png-truncated-idat.png" << invalid("PNG", "it is cut short");
        QTest::newRow("GIF, cut short") << "gif-truncated-lzw.gif" << invalid("GIF", "it is cut short");
        QTest::newRow("JPEG, bad table") << "jpeg-bogus-table-index.jpg" << invalid("JPEG", "its data is damaged");
        QTest::newRow("WebP, cut short") << "webp-truncated.webp" << invalid("WebP", "it is cut short");
        QTest::newRow("WebP, zeros") << "webp-riff-then-zeros.webp" << invalid("WebP", "its data is damaged");
    }
    void damagedPicturesSayWhyInPlainWords()
    {
        QFETCH(QString, file);
        QFETCH(QString, message);
        QVERIFY(copyBack(QStringLiteral(CHARART_TEST_DATA "/bad/") + file));
        TForm1 form;
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(click(form), QStringList{message});
    }
};

CHARART_UI_TEST_MAIN(TestWindowScreen)
#include "test_window_screen.moc"
