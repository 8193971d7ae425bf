#include "memo.h"

#include <QTextBlock>
#include <QTextDocument>

namespace charart::ui {

QString Memo::text() const
{
    // toPlainText() would turn no-break spaces into plain ones.
    QString text;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (block != document()->begin())
            text += u"\r\n";
        text += block.text().replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    }
    return text;
}

void Memo::setText(const QString& text)
{
    setPlainText(text);
}

}  // namespace charart::ui
