// The boundary between this process and the other processes of the same user. The program runs
// downloaded code, as the user or with administrator rights, so no other program of the user may
// reach into it: not open its files through it, not read or write its memory, not attach a
// debugger. Windows keeps processes of one user apart by their integrity levels and handles;
// Linux lets a process of the same user do all of this unless the process shuts it out.
#pragma once

#include "platform/base/result.h"

namespace kg::os {

// From now on other processes of the user can neither open this process's files through it,
// nor read its memory, nor attach to it; the administrator still can. A process that opened one
// of these before keeps it, so the program calls this before any code of its own or of its
// libraries runs. Programs that this process starts are not affected once they run.
Status shield_process();

}  // namespace kg::os
