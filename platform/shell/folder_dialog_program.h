// The folder dialog, shown by a process of its own: the program's own executable started again
// in its folder-dialog role (dialog_plugin.h), whose main runs run_folder_dialog. The native-
// dialog plugin starts one for every folder dialog and waits for its answer. The setup program
// never shows a file dialog itself: it is shut to the user's other processes
// (process_shield.h), and the desktop portal, which draws the dialog where GTK is told to use it
// (GTK_USE_PORTAL=1), refuses every call of such a process. The dialog process is a fresh one,
// not shut, that holds nothing of the setup's.
//
// Its command line after its own name: the dialog's title, then the start folder when there is
// one. It shows GtkFileChooserNative in folder mode without an owner window and writes the chosen
// folder's path to its standard output; a cancel, a closed dialog and a choice without a local
// path write nothing. Its standard input is the asker's lifeline: when it hangs up, the dialog
// closes and the process ends without an answer.
#pragma once

#include <string>
#include <vector>

#include "platform/shell/calls/page_call.h"

namespace kg::shell {

std::vector<std::string> folder_dialog_arguments(const FolderDialogRequest& request);

// The dialog process's body; its exit code (0 after an answer or none, 1 when no dialog could be
// shown, 2 for a wrong command line).
int run_folder_dialog(int argc, char** argv);

}  // namespace kg::shell
