#pragma once

#include <QPlainTextEdit>

namespace charart::ui {

// A multi-line text box whose text has CR LF between its lines, the line
// ending the clipboard text and the command line's --crlf output share.
class Memo : public QPlainTextEdit {
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;

    QString text() const;
    // CR LF, a lone LF and a lone CR each end a line.
    void setText(const QString& text);
};

}  // namespace charart::ui
