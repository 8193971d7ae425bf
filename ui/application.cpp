#include "application.h"

#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>

#include <exception>
#include <new>

#include "charart/error.h"
#include "font_configuration.h"

// Resources of a static library are only linked in when something names them.
static void initResources()
{
    Q_INIT_RESOURCE(charart);
}

namespace charart::ui {

namespace {

// QApplication looks at the installed fonts while it starts, so the
// program's own font configuration has to be in place before that.
int& afterLoadingFonts(int& argc)
{
    loadFontConfiguration();
    return argc;
}

}  // namespace

QString applicationTitle(const QString& executablePath)
{
    QString name = QFileInfo(executablePath).fileName();
    const qsizetype period = name.indexOf(u'.');
    if (period >= 0)
        name.truncate(period);
    return name.left(1) + name.mid(1).toLower();
}

Application::Application(int& argc, char** argv)
    : QApplication(afterLoadingFonts(argc), argv), title_(applicationTitle(applicationFilePath()))
{
    initResources();
    setWindowIcon(QIcon(QStringLiteral(":/charart/charart.png")));
    setDesktopFileName(QStringLiteral("charart"));
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
        showError("Out of memory.");
    } catch (const Error& error) {
        showError(error.windowText());
    } catch (const std::exception& error) {
        showError(withFinalPeriod(error.what()));
    } catch (...) {
        showError("Unexpected failure.");
    }
    // Shown to the user: the event has been dealt with.
    return true;
}

void Application::showError(const std::string& message)
{
    QMessageBox box(QMessageBox::Critical, title_, QString::fromUtf8(message),
                    QMessageBox::Ok, activeWindow());
    box.exec();
}

}  // namespace charart::ui
