#pragma once

#include <QString>

namespace charart::ui {

// Where a conversion's result goes at the end of a click.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // False when the clipboard could not be taken; it then keeps what it held.
    virtual bool putText(const QString& text) = 0;
};

// The desktop's clipboard. Taking it fails when the platform has none, or
// when another client still owns it after our claim (an X server can refuse
// a selection claim whose timestamp is older than the owner's), which shows
// as the clipboard not reading back what was just put there.
class SystemClipboard final : public Clipboard {
public:
    bool putText(const QString& text) override;
};

}  // namespace charart::ui
