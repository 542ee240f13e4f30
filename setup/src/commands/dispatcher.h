// The one door from the setup page into the program: recognises the six commands, decodes their
// arguments, answers the short ones inline and hands install and pick_folder to tasks.
#pragma once

#include "platform/shell/calls/page_call.h"

namespace kg::setup {

// True when the name is a command (the call is then answered, now or by its task); false
// otherwise, and the call is released unanswered for the shell to answer "not found".
bool invoke_handler(shell::PageCall call);

}  // namespace kg::setup
