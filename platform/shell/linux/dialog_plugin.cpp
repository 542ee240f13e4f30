// Folder dialogs: each one is a run of the folder-dialog program (folder_dialog_program.h),
// found beside this program's executable, which the asking thread starts and waits for. The
// dialog's answer is outside input and is taken only as folder_from_answer allows.
#include <cstdio>

#include "platform/os/asked_program.h"
#include "platform/os/detached_process.h"
#include "platform/shell/dialog_plugin.h"
#include "platform/shell/folder_dialog_program.h"
#include "platform/shell/policy/folder_answer.h"

namespace kg::shell {
namespace {

class DialogPlugin final : public Plugin, public FolderDialogs {
 public:
  explicit DialogPlugin(std::string dialog_program) : dialog_program_(std::move(dialog_program)) {}

  std::string_view name() const override { return "dialog"; }

  bool handle(std::string_view, PluginCall&) override { return false; }

  std::optional<std::string> pick_folder_blocking(const FolderDialogRequest& request) override {
    const std::optional<std::string> program = os::find_program_beside_this_one(dialog_program_);
    if (!program) {
      std::fprintf(stderr, "folder dialog: %s not found beside the program\n",
                   dialog_program_.c_str());
      return std::nullopt;
    }
    const Result<os::ProgramReply> reply =
        os::ask_program(*program, folder_dialog_arguments(request), kFolderAnswerLimit);
    if (!reply) {
      std::fprintf(stderr, "folder dialog: %s\n", reply.error().c_str());
      return std::nullopt;
    }
    if (reply->exit_code != 0 || !reply->output)
      return std::nullopt;
    return folder_from_answer(*reply->output);
  }

 private:
  std::string dialog_program_;
};

}  // namespace

std::unique_ptr<Plugin> native_dialog_plugin(std::string dialog_program) {
  return std::make_unique<DialogPlugin>(std::move(dialog_program));
}

}  // namespace kg::shell
