// The window's building blocks on their own.

#include <QRadioButton>
#include <QTest>

#include "application.h"
#include "memo.h"
#include "radio_group.h"
#include "result_text.h"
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

    // A layout may set the selection before the items exist.
    // Rows are decoded straight into the box's text; any row must come out
    // as QString::fromUtf8 gives it, followed by CR LF.
    void resultTextDecodesEachRowWhole_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("fill strings") << QByteArray("■　■");
        QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbfx");
        QTest::newRow("malformed bytes") << QByteArray("a\xff\xe5\xa2" "b\xc0");
        QTest::newRow("outside the BMP") << QByteArray("😀𠀀");
        QTest::newRow("line separator") << QByteArray("a\u2028b\rc");
    }
    void resultTextDecodesEachRowWhole()
    {
        QFETCH(QByteArray, row);
        charart::ui::ResultText text("#", ".");
        const std::string_view bytes(row.constData(), std::size_t(row.size()));
        text.text(bytes);
        text.text(bytes);
        const QString once = QString::fromUtf8(row) + QStringLiteral("\r\n");
        QCOMPARE(text.text(), once + once);
    }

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
