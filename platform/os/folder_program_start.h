// A program started from the folder it lies in, only where no other user than this process's
// and root could have put it there: they own neither the folder nor the program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"

namespace kg::os {

inline constexpr std::string_view kProgramOfAnotherUser =
    "the program or its folder belongs to another user";

// Starts the program `name` in `folder` with `arguments`, in `folder` as its working folder,
// and lets it run on its own, when the folder and the program (a link counts by the file it
// leads to) belong to this process's user or root. The owners are checked on the open folder
// and the open file, and what starts is that very file, in that very folder: nothing put at
// either path after the check takes their place. Errors: kProgramOfAnotherUser, else the OS text
// (a missing folder or program: "No such file or directory"; a program that is no regular file:
// "Permission denied"; a text that holds a NUL: an invalid argument).
Status start_detached_in_folder(const std::string& folder, const std::string& name,
                                const std::vector<std::string>& arguments);

}  // namespace kg::os
