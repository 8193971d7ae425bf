// The window's building blocks on their own.

#include <QCursor>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTextDocument>
#include <QTest>

#include "application.h"
#include "memo.h"
#include "radio_group.h"
#include "byte_array_sink.h"
#include "ui_test_main.h"

using charart::ui::applicationTitle;
using charart::ui::Memo;
using charart::ui::RadioGroup;

class TestWindowParts : public QObject {
    Q_OBJECT

private slots:
    void applicationTitle_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("plain") << "/usr/bin/charart" << "charart";
        QTest::newRow("no folder") << "charart" << "charart";
        QTest::newRow("cut at the first period") << "/opt/CharArt.Bin.x" << "Charart";
        QTest::newRow("first character kept") << "/opt/CHARART" << "Charart";
        QTest::newRow("lower first character kept") << "/opt/cHARART" << "charart";
        QTest::newRow("period in a folder") << "/opt/v1.2/Tool" << "Tool";
        QTest::newRow("leading period") << "/opt/.hidden" << "";
        QTest::newRow("beyond ASCII") << "/opt/ÉCLAIR.bin" << "Éclair";
    }
    void applicationTitle()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(charart::ui::applicationTitle(path), title);
    }

    // The box's text is what the clipboard gets, so line ends must come out
    // as CR LF and nothing else may change on the way through the document.
    void memoText_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("rows with CR LF") << "ab\r\ncd\r\n" << "ab\r\ncd\r\n";
        QTest::newRow("blank rows") << "\r\n\r\n" << "\r\n\r\n";
        QTest::newRow("lone LF") << "ab\ncd" << "ab\r\ncd";
        QTest::newRow("lone CR") << "ab\rcd" << "ab\r\ncd";
        QTest::newRow("no-break and ideographic spaces") << "\u00a0■\u3000\r\n" << "\u00a0■\u3000\r\n";
        QTest::newRow("line separator") << "ab\u2028cd" << "ab\r\ncd";
    }
    void memoText()
    {
        QFETCH(QString, given);
        QFETCH(QString, text);
        Memo memo;
        memo.setText(given);
        QCOMPARE(memo.text(), text);
    }

    // Rows reach the clipboard and the box as the library wrote them,
    // whatever bytes they hold.
    void resultKeepsTheWrittenBytes()
    {
        charart::ui::ByteArraySink sink;
        const QByteArray malformed("a\xff\xe5\xa2" "b\xc0");
        for (const QByteArray& row : {QByteArray("■　■\r\n"), QByteArray(), malformed})
            sink.write(std::string_view(row.constData(), std::size_t(row.size())));
        QCOMPARE(sink.bytes(), QByteArray("■　■\r\n") + malformed);
    }

    // A new result goes into an old one's memory only when nothing else
    // holds it: the clipboard may still be serving those bytes.
    void resultReusesOnlyUnsharedMemory_data()
    {
        QTest::addColumn<bool>("shared");
        QTest::newRow("held elsewhere") << true;
        QTest::newRow("ours alone") << false;
    }
    void resultReusesOnlyUnsharedMemory()
    {
        QFETCH(bool, shared);
        QByteArray old(4096, 'x');
        const QByteArray held = shared ? old : QByteArray();
        const char* const memory = old.constData();
        charart::ui::ByteArraySink sink(std::move(old));
        sink.write("■　\r\n");
        QCOMPARE(sink.bytes(), QByteArray("■　\r\n"));
        QCOMPARE(sink.bytes().constData() == memory, !shared);
        if (shared)
            QCOMPARE(held, QByteArray(4096, 'x'));
    }

    // A fill ends with the box holding what setText() gives it for the same
    // text, however the slices fell, and leaves the box as setText() does.
    void memoFillEndsAsSetText_data()
    {
        QTest::addColumn<QByteArray>("utf8");
        QByteArray manyRows;
        for (int i = 0; i < 20'000; ++i)
            manyRows += QByteArray::number(i) + "■　\xe5\xa2\r\n";
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("one row") << QByteArray("■　■\r\n");
        QTest::newRow("lone LF and CR") << QByteArray("ab\ncd\ref");
        QTest::newRow("malformed bytes, no final line end") << QByteArray("a\xff\xe5\xa2\r\nb\xc0");
        QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbfx\r\n");
        QTest::newRow("outside the BMP") << QByteArray("😀𠀀\r\n");
        QTest::newRow("line separator") << QByteArray("a\u2028b\rc\r\n");
        QTest::newRow("20,000 rows, many slices") << manyRows;
    }
    void memoFillEndsAsSetText()
    {
        QFETCH(QByteArray, utf8);
        Memo given, filled;
        given.setText(QString::fromUtf8(utf8));
        QSignalSpy done(&filled, &Memo::filled);
        filled.fill(utf8);
        QVERIFY(!filled.text().isEmpty() || utf8.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 60'000);
        QVERIFY(!filled.isFilling());
        QCOMPARE(filled.text(), given.text());
        QCOMPARE(filled.document()->blockCount(), given.document()->blockCount());
        QVERIFY(!filled.document()->isModified());
        QVERIFY(!filled.document()->isUndoAvailable());
        QVERIFY(filled.document()->isUndoRedoEnabled());
        QCOMPARE(filled.textCursor().position(), 0);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    // While rows are still to come the box shows the first of them under a
    // busy cursor; a new fill or setText() drops the old fill's rest.
    void memoFillStartsOver_data()
    {
        QTest::addColumn<bool>("bySetText");
        QTest::newRow("fill") << false;
        QTest::newRow("setText") << true;
    }
    void memoFillStartsOver()
    {
        QFETCH(bool, bySetText);
        QByteArray manyRows;
        for (int i = 0; i < 50'000; ++i)
            manyRows += "■　■\r\n";
        Memo memo;
        memo.fill(manyRows);
        QVERIFY(memo.isFilling());
        QVERIFY(memo.text().startsWith(u"■　■\r\n■　■\r\n"));
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
        QTest::qWait(1);

        if (bySetText)
            memo.setText(QStringLiteral("墨\r\n"));
        else
            memo.fill("墨\r\n");
        QVERIFY(!memo.isFilling());
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QTest::qWait(50);
        QCOMPARE(memo.text(), QStringLiteral("墨\r\n"));
    }

    // A layout may set the selection before the items exist.
    void radioGroupKeepsAnEarlySelection()
    {
        RadioGroup group;
        group.setItemIndex(2);
        QCOMPARE(group.itemIndex(), -1);
        group.setItems({"a", "b", "c"});
        QCOMPARE(group.itemIndex(), 2);
        QVERIFY(group.buttons()[2]->isChecked());
    }

    void radioGroupTabStopFollowsTheSelection()
    {
        RadioGroup group;
        group.setItems({"a", "b", "c"});
        auto tabStops = [&] {
            QList<int> stops;
            for (int i = 0; i < group.buttons().size(); ++i)
                if (group.buttons()[i]->focusPolicy() & Qt::TabFocus)
                    stops << i;
            return stops;
        };
        QCOMPARE(tabStops(), QList<int>{0});
        group.setItemIndex(1);
        QCOMPARE(tabStops(), QList<int>{1});
        group.buttons()[2]->click();
        QCOMPARE(group.itemIndex(), 2);
        QCOMPARE(tabStops(), QList<int>{2});
        group.setItemIndex(-1);
        QCOMPARE(group.itemIndex(), -1);
        QVERIFY(!group.buttons()[2]->isChecked());
        QCOMPARE(tabStops(), QList<int>{0});
    }
};

CHARART_UI_TEST_MAIN(TestWindowParts)

#include "test_window_parts.moc"
