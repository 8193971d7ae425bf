#pragma once

#include <QByteArray>
#include <QPlainTextEdit>
#include <QTimer>

namespace charart::ui {

// A multi-line text box whose text has CR LF between its lines, the line
// ending the clipboard text and the command line's --crlf output share.
class Memo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit Memo(QWidget* parent = nullptr);
    ~Memo() override;

    QString text() const;
    // CR LF, a lone LF and a lone CR each end a line.
    void setText(const QString& text);

    // Gives the box `utf8` as its text, as setText() would: the first rows
    // at once, the rest a slice at a time from the event loop, so that a
    // result of hundreds of thousands of rows never stops the window. A busy
    // cursor shows until the last slice is in. Starts over when a fill is
    // already under way.
    void fill(const QByteArray& utf8);
    bool isFilling() const { return sliceTimer_.isActive(); }
    // Drops whatever a fill has not yet put in the box.
    void stopFilling();

signals:
    // The last slice of a fill is in the box.
    void filled();

private:
    void fillSlice();
    void finishFilling();

    QByteArray pending_;     // the whole text being filled in
    qsizetype filledTo_ = 0;  // bytes of it already in the box
    qsizetype sliceRows_ = 0;
    QTimer sliceTimer_;
};

}  // namespace charart::ui
