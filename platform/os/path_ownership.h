// Whether another user could change what a path leads to: a user owns what it made, and may
// replace, move or fill it as it likes.
#pragma once

#include <string>

namespace kg::os {

// True when what `path` leads to exists and belongs to another user than this process's and
// root, or when a link on the way there (named by the path or by a link it leads through)
// belongs to such a user. The way is followed as far as it goes: a missing folder, a folder this
// process cannot pass through or a loop of links ends it, and what lies beyond is not judged.
// A path that holds a NUL names nothing.
bool another_user_holds(const std::string& path);

}  // namespace kg::os
