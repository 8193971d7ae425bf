#pragma once

#include <QByteArray>

#include <string_view>

#include "charart/art.h"

namespace charart::ui {

// The rows as the result's text, each ended by CR LF, kept in the UTF-8 the
// library hands them over in: the clipboard offers these very bytes, and
// the box decodes them a slice at a time, so a long text is never held as
// one UTF-16 string on the way.
class ResultText final : public RowSink {
public:
    void row(std::string_view row) override;
    const QByteArray& utf8() const { return text_; }

private:
    QByteArray text_;
};

}  // namespace charart::ui
