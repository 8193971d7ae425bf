#pragma once

#include <QApplication>
#include <QString>

#include <string>

namespace charart::ui {

// The executable's file name as the program calls itself: without its
// folder, cut at its first period, the first character as it is and the
// rest in lower case: "/opt/CharArt.Bin.x" gives "Charart".
QString applicationTitle(const QString& executablePath);

// The program's application object. Every failure that escapes an event
// handler ends here and is shown in a modal error box captioned with the
// application title; the window then goes back to waiting.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);

    static Application* instance() { return static_cast<Application*>(QCoreApplication::instance()); }

    const QString& title() const { return title_; }

    bool notify(QObject* receiver, QEvent* event) override;

    // Shows `message` with the closing period rule applied.
    void showError(const std::string& message);

private:
    QString title_;
};

}  // namespace charart::ui
