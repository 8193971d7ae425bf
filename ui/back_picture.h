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

// Throws the window's "Cannot open file" Error when `path` names a FIFO, a
// socket or a device: its writer may never send, and the click would wait
// on it with the window frozen. The library reports what else is wrong.
void refuseStreams(const std::string& path);

}  // namespace charart::ui
