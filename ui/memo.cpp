#include "memo.h"

#include <QTextBlock>
#include <QTextCursor>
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
    // QPlainTextEdit::setPlainText() ends with one more pass over the whole
    // document to apply the cursor's character format, a tenth of the time
    // on a long result. The box holds plain text in the default format only,
    // so the document takes the text directly, and the box is then left as
    // setPlainText() leaves it: unmodified, nothing to undo, the cursor and
    // the view at the start.
    QTextDocument* content = document();
    content->setPlainText(text);
    content->setModified(false);
    setTextCursor(QTextCursor(content));
}

}  // namespace charart::ui
