#pragma once

#include <string>

namespace charart::ui {

// The picture a click draws on. back.bmp in the working folder comes first,
// as it always has. When that folder has none, the copy installed with the
// program is used, found from the executable's own folder, so that the
// window started from a shell works under any installation prefix. When
// neither exists, the working folder's back.bmp all the same, so that the
// error names the file the user can put there.
std::string backPicturePath();

}  // namespace charart::ui
