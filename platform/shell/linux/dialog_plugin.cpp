// Folder dialogs: a GtkFileChooserNative in folder mode (a portal dialog where one is available,
// GTK's own otherwise), shown without an owner window from the event loop while the asking thread
// waits for the choice.
#include <future>

#include "platform/shell/dialog_plugin.h"
#include "platform/shell/linux/app_state.h"
#include "platform/shell/linux/main_loop.h"

namespace kg::shell {
namespace {

using Choice = std::promise<std::optional<std::string>>;

// A local folder with a path that is valid UTF-8, or none.
std::optional<std::string> chosen_folder(GtkFileChooser* chooser) {
  GFile* file = gtk_file_chooser_get_file(chooser);
  if (file == nullptr)
    return std::nullopt;
  char* path = g_file_get_path(file);
  g_object_unref(file);
  std::optional<std::string> folder;
  if (path != nullptr && g_utf8_validate(path, -1, nullptr))
    folder = path;
  g_free(path);
  return folder;
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* choice = static_cast<Choice*>(data);
  choice->set_value(response == GTK_RESPONSE_ACCEPT ? chosen_folder(GTK_FILE_CHOOSER(dialog))
                                                    : std::nullopt);
  delete choice;
  g_object_unref(dialog);
}

void show_folder_dialog(const FolderDialogRequest& request, Choice* choice) {
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      request.title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
  // A start folder that cannot be opened leaves the dialog at its own default place.
  if (request.start_folder)
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), request.start_folder->c_str());
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), choice);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

class DialogPlugin final : public Plugin, public FolderDialogs {
 public:
  std::string_view name() const override { return "dialog"; }

  bool handle(std::string_view, PluginCall&) override { return false; }

  std::optional<std::string> pick_folder_blocking(const FolderDialogRequest& request) override {
    // The dialog needs the event loop, which this thread would block.
    if (on_main_loop_thread())
      return std::nullopt;
    auto* choice = new Choice();
    std::future<std::optional<std::string>> answer = choice->get_future();
    post_to_main_loop([request, choice] { show_folder_dialog(request, choice); });
    return answer.get();
  }
};

}  // namespace

std::unique_ptr<Plugin> native_dialog_plugin() {
  return std::make_unique<DialogPlugin>();
}

}  // namespace kg::shell
