#include "files/paths.h"

#include <unistd.h>

#include <cstdlib>

#include "base/handle.h"

namespace charart {

std::string absolutePath(const std::string& path)
{
    if (!path.empty() && path.front() == '/')
        return path;
    const Malloced<char> cwd(::getcwd(nullptr, 0));
    if (!cwd)
        return path;
    std::string result = cwd.get();
    if (path.empty())
        return result;
    if (result.empty() || result.back() != '/')
        result += '/';
    return result + path;
}

}  // namespace charart
