#include "back_picture.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "charart/error.h"

namespace charart::ui {

std::string backPicturePath()
{
    const std::string own = "back.bmp";
    // Anything of that name in the working folder is the user's, even one
    // that cannot be read, a dangling link or a FIFO: what goes wrong with
    // it is what they need to see. A folder that cannot be searched counts
    // as having one, for the same reason.
    std::error_code error;
    if (std::filesystem::symlink_status(own, error).type() != std::filesystem::file_type::not_found)
        return own;
    // Run from its build tree, the program has no installed copy beside it.
    const QString installed =
        QCoreApplication::applicationDirPath() + QStringLiteral("/" CHARART_DATA_FROM_BIN "/back.bmp");
    if (QFileInfo(installed).isFile())
        return QFile::encodeName(installed).toStdString();
    return own;
}

void refuseStreams(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode) || S_ISDIR(info.st_mode))
        return;
    std::error_code error;
    std::filesystem::path shown = std::filesystem::absolute(path, error);
    if (error)
        shown = path;
    // The words of a FIFO that has no writer, which the reader reports.
    throw Error(Error::Kind::Input, "Cannot open file \"" + shown.string() + "\". " + systemErrorText(ENXIO));
}

}  // namespace charart::ui
