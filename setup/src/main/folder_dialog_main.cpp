// KesselGrint Setup's folder dialog: a program of its own beside the setup program, which starts
// it for every folder dialog (platform/shell/folder_dialog_program.h).
#include "platform/shell/folder_dialog_program.h"

int main(int argc, char** argv) {
  return kg::shell::run_folder_dialog(argc, argv);
}
