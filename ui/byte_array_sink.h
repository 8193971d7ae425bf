#pragma once

#include <QByteArray>

#include <string_view>

#include "charart/art.h"

namespace charart::ui {

// The rows as the result's text, each ended by CR LF, kept in the UTF-8 the
// library hands them over in: the clipboard offers these very bytes, and
// the box decodes them a slice at a time, so a long text is never held as
// one UTF-16 string on the way.
//
// A long result runs to tens of megabytes, and touching that much fresh
// memory can cost more than the conversion itself, so the bytes may go
// into the memory of an earlier result that nothing else holds any more.
class ResultText final : public TextRows {
public:
    // Gathers into `reuse`'s memory unless something else shares it.
    ResultText(std::string_view ink, std::string_view blank, QByteArray reuse = {});
    void text(std::string_view row) override;
    const QByteArray& utf8() const { return text_; }

private:
    QByteArray text_;
};

}  // namespace charart::ui
