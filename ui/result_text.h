#pragma once

#include <QString>
#include <QStringDecoder>

#include <string_view>

#include "charart/art.h"

namespace charart::ui {

// The rows as the result box's text, each ended by CR LF, decoded straight
// into one string: a long text runs to hundreds of thousands of rows.
class ResultText final : public TextRows {
public:
    ResultText(std::string_view ink, std::string_view blank) : TextRows(ink, blank) {}
    void text(std::string_view row) override;
    const QString& text() const { return text_; }

private:
    // Each row is whole UTF-8, so nothing carries over from one to the
    // next; stateless, it decodes a row exactly as QString::fromUtf8() does.
    QStringDecoder decoder_{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
    QString text_;
};

}  // namespace charart::ui
