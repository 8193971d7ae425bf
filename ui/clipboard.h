#pragma once

#include <QByteArray>

namespace charart::ui {

// Where each result goes, at the start of a click's output.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // `utf8` is the text in UTF-8. False when the clipboard could not be
    // taken; it then keeps what it held.
    virtual bool putText(const QByteArray& utf8) = 0;
};

// The desktop's clipboard. Taking it fails when the platform has none, or
// when another client still owns it after our claim (an X server can refuse
// a selection claim whose timestamp is older than the owner's), which shows
// as the clipboard not handing back the data just put there.
//
// The text is offered as the UTF-8 bytes it came in: X clients asking for
// UTF8_STRING or text/plain;charset=utf-8 get them as they are, with no
// round trip through UTF-16, which on a long result costs more than the
// conversion itself.
class SystemClipboard final : public Clipboard {
public:
    bool putText(const QByteArray& utf8) override;
};

}  // namespace charart::ui
