#include "clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace charart::ui {

bool SystemClipboard::putText(const QByteArray& utf8)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    auto* data = new QMimeData;
    // Qt serves UTF8_STRING, STRING and TEXT from "text/plain", reading it
    // as UTF-8; stored as bytes it is handed over without a conversion.
    data->setData(QStringLiteral("text/plain;charset=utf-8"), utf8);
    data->setData(QStringLiteral("text/plain"), utf8);
    clipboard->setMimeData(data, QClipboard::Clipboard);
    // The platform hands back our own data only while we own the clipboard.
    return clipboard->mimeData(QClipboard::Clipboard) == data;
}

}  // namespace charart::ui
