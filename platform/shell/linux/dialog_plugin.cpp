// Folder dialogs: each one is a run of this program's own executable in its folder-dialog role
// (folder_dialog_program.h), which the asking thread starts and waits for. The dialog's answer
// is outside input and is taken only as folder_from_answer allows.
#include <cstdio>

#include "platform/os/asked_program.h"
#include "platform/shell/dialog_plugin.h"
#include "platform/shell/folder_dialog_program.h"
#include "platform/shell/policy/folder_answer.h"

namespace kg::shell {
namespace {

class DialogPlugin final : public Plugin, public FolderDialogs {
 public:
  explicit DialogPlugin(FolderDialogProcess dialog_process)
      : dialog_process_(std::move(dialog_process)) {}

  std::string_view name() const override { return "dialog"; }

  bool handle(std::string_view, PluginCall&) override { return false; }

  std::optional<std::string> pick_folder_blocking(const FolderDialogRequest& request) override {
    const Result<os::ProgramReply> reply =
        os::ask_this_program(dialog_process_.name, dialog_process_.role,
                             folder_dialog_arguments(request), kFolderAnswerLimit);
    if (!reply) {
      std::fprintf(stderr, "folder dialog: %s\n", reply.error().c_str());
      return std::nullopt;
    }
    if (reply->exit_code != 0 || !reply->output)
      return std::nullopt;
    return folder_from_answer(*reply->output);
  }

 private:
  FolderDialogProcess dialog_process_;
};

}  // namespace

std::unique_ptr<Plugin> native_dialog_plugin(FolderDialogProcess dialog_process) {
  return std::make_unique<DialogPlugin>(std::move(dialog_process));
}

}  // namespace kg::shell
