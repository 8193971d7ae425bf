#include "memo.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstring>

namespace charart::ui {

namespace {

// A slice takes about this long: short enough that the window repaints and
// answers other clients' selection requests between slices without anyone
// noticing the wait, long enough that the slices' own overhead stays small.
constexpr qint64 kSliceNanoseconds = 8'000'000;
// The first slice, shown before the click returns: more rows than any
// screen shows, in well under a slice's time.
constexpr qsizetype kFirstSliceRows = 1'000;
constexpr qsizetype kLeastSliceRows = 64;

// Where the `rows` rows from byte `from` end: just after the last one's LF,
// so that a CR LF never falls apart and each slice is whole UTF-8.
qsizetype endOfRows(const QByteArray& text, qsizetype from, qsizetype rows)
{
    const char* const begin = text.constData();
    const char* const end = begin + text.size();
    const char* p = begin + from;
    while (rows-- > 0 && p < end) {
        const void* lf = std::memchr(p, '\n', std::size_t(end - p));
        p = lf ? static_cast<const char*>(lf) + 1 : end;
    }
    return p - begin;
}

}  // namespace

Memo::Memo(QWidget* parent) : QPlainTextEdit(parent)
{
    connect(&sliceTimer_, &QTimer::timeout, this, &Memo::fillSlice);
}

Memo::~Memo()
{
    stopFilling();
}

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
    stopFilling();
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

void Memo::fill(const QByteArray& utf8)
{
    stopFilling();
    const qsizetype firstEnd = endOfRows(utf8, 0, kFirstSliceRows);
    setText(QString::fromUtf8(utf8.constData(), firstEnd));
    if (firstEnd == utf8.size()) {
        emit filled();
        return;
    }
    pending_ = utf8;
    filledTo_ = firstEnd;
    sliceRows_ = kFirstSliceRows;
    // Each slice would otherwise be a step to undo; setText() leaves
    // nothing to undo, and so does a fill once it is done.
    document()->setUndoRedoEnabled(false);
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    sliceTimer_.start(0);
}

void Memo::stopFilling()
{
    if (!isFilling())
        return;
    sliceTimer_.stop();
    pending_.clear();
    filledTo_ = 0;
    document()->setUndoRedoEnabled(true);
    QGuiApplication::restoreOverrideCursor();
}

void Memo::fillSlice()
{
    QElapsedTimer timer;
    timer.start();
    const qsizetype end = endOfRows(pending_, filledTo_, sliceRows_);
    // A cursor of its own, at the end: the user's cursor and view stay
    // where they are, and whatever the user typed meanwhile stays too.
    QTextCursor tail(document());
    tail.movePosition(QTextCursor::End);
    tail.insertText(QString::fromUtf8(pending_.constData() + filledTo_, end - filledTo_));
    filledTo_ = end;
    if (filledTo_ == pending_.size()) {
        finishFilling();
        return;
    }
    // Rows cost about the same one after another, so the next slice is
    // sized from this one's pace.
    const qint64 spent = std::max<qint64>(timer.nsecsElapsed(), 1);
    const qsizetype paced = qsizetype(double(sliceRows_) * double(kSliceNanoseconds) / double(spent));
    sliceRows_ = std::clamp(paced, kLeastSliceRows, 4 * sliceRows_);
}

void Memo::finishFilling()
{
    stopFilling();
    // Left as setText() leaves the box: the slices were no edit of the user's.
    document()->setModified(false);
    emit filled();
}

}  // namespace charart::ui
