// A click on the longest text Edit1 holds, in a real X server: the
// clipboard serves the rows to another client at once, the window keeps
// painting and answering that client while the box fills, and the box
// ends up holding exactly the rows. Run by with_xvfb.sh.

#include <QClipboard>
#include <QMimeData>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "application.h"
#include "charart/art.h"
#include "font_configuration.h"
#include "main.h"
#include "ui_test_main.h"

using namespace charart;

namespace {

// 32,767 characters, the most a one-line box holds: at size A, 589,806
// rows and 33 MB of UTF-8.
QString longText()
{
    const QString sample = QStringLiteral("墨韵书坊天地人和春夏秋冬山水风月的一是不了我在有他这中大来上个到说们为子和你出道也时");
    QString text;
    while (text.size() < 32767)
        text += sample;
    text.truncate(32767);
    return text;
}

struct Expected {
    QByteArray utf8;
    QString text;
};

Expected libraryResult(const QString& text, const TForm1& form)
{
    ConversionInputs inputs;
    inputs.text = text.toStdString();
    struct Rows : TextRows {
        using TextRows::TextRows;
        QByteArray utf8;
        void text(std::string_view row) override { utf8 += QByteArray(row.data(), qsizetype(row.size())) + "\r\n"; }
    } rows(inputs.foreground, inputs.background);
    DrawingOptions options;
    options.ppi = form.ppi();
    Bitmap picture;
    options.picture.path = "back.bmp";
    convert(ArtPlan(ui::programFonts(), inputs, options), rows, {.drawing = &picture});
    return {rows.utf8, QString::fromUtf8(rows.utf8)};
}

// Another X client reading the clipboard, as a user's paste does.
class Paste {
public:
    explicit Paste(const QString& target)
    {
        xclip_.start(QStringLiteral("xclip"), {"-out", "-selection", "clipboard", "-target", target});
    }
    // Serves the window meanwhile: the answer comes from its event loop.
    bool wait()
    {
        return QTest::qWaitFor([this] { return xclip_.state() == QProcess::NotRunning; }, 60'000) &&
               xclip_.exitStatus() == QProcess::NormalExit && xclip_.exitCode() == 0;
    }
    QByteArray output() { return xclip_.readAllStandardOutput(); }

private:
    QProcess xclip_;
};

class PaintCount final : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

void click(TForm1& form)
{
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    // The click handler runs once the click event itself is done.
    QCoreApplication::sendPostedEvents(&form, QEvent::MetaCall);
}

}  // namespace

class TestLongClick : public QObject {
    Q_OBJECT

private:
    QTemporaryDir folder_;
    std::unique_ptr<TForm1> form_;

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

    void init()
    {
        form_ = std::make_unique<TForm1>();
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }

    void cleanup() { form_.reset(); }

    void windowServesWhileTheBoxFills()
    {
        TForm1& form = *form_;
        form.Edit1->setText(longText());
        QCOMPARE(form.Edit1->text().size(), 32767);
        const Expected expected = libraryResult(form.Edit1->text(), form);

        click(form);
        QVERIFY(form.Memo1->isFilling());
        QVERIFY(expected.text.startsWith(form.Memo1->text()));
        QVERIFY(form.Memo1->document()->blockCount() > 100);
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);

        // Another client asks what the clipboard holds and is answered while
        // rows are still going into the box; the window repaints meanwhile.
        PaintCount painted;
        form.Edit2->installEventFilter(&painted);
        form.Edit2->update();
        Paste targets(QStringLiteral("TARGETS"));
        QVERIFY(targets.wait());
        QVERIFY2(form.Memo1->isFilling(), "the box was filled before the window answered");
        QVERIFY(painted.paints > 0);
        const QByteArray offered = targets.output();
        QVERIFY2(offered.contains("UTF8_STRING") && offered.contains("text/plain;charset=utf-8"), offered);

        Paste paste(QStringLiteral("UTF8_STRING"));
        QVERIFY(paste.wait());
        const QByteArray pasted = paste.output();
        QCOMPARE(pasted.size(), expected.utf8.size());
        QVERIFY(pasted == expected.utf8);

        QTRY_VERIFY_WITH_TIMEOUT(!form.Memo1->isFilling(), 120'000);
        QVERIFY(form.Memo1->text() == expected.text);
        // Clients that ask by MIME type get the same bytes.
        Paste byMimeType(QStringLiteral("text/plain;charset=utf-8"));
        QVERIFY(byMimeType.wait());
        QVERIFY(byMimeType.output() == expected.utf8);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QVERIFY(!form.Memo1->isReadOnly());
        QCOMPARE(form.Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(form.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(form.Memo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(form.Memo1->textCursor().position(), 0);
    }

    // A click while the box fills drops the rest of the last result: the
    // box, the clipboard and the cursor are the new click's alone.
    void secondClickWhileFillingStartsOver()
    {
        TForm1& form = *form_;
        form.Edit1->setText(longText());
        click(form);
        QVERIFY(form.Memo1->isFilling());
        QTest::qWait(100);
        QVERIFY(form.Memo1->isFilling());

        form.Edit1->setText(QStringLiteral("墨"));
        click(form);
        const Expected expected = libraryResult(QStringLiteral("墨"), form);
        QVERIFY(!form.Memo1->isFilling());
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QTest::qWait(200);
        QCOMPARE(form.Memo1->text(), expected.text);
        Paste paste(QStringLiteral("UTF8_STRING"));
        QVERIFY(paste.wait());
        QCOMPARE(paste.output(), expected.utf8);
    }
};

CHARART_UI_TEST_MAIN(TestLongClick)

#include "test_long_click.moc"
