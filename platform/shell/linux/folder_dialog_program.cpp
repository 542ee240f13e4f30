// The folder dialog's process on GTK. A dialog that ends while it opens (a portal that refuses
// it, a window closed or destroyed as it maps) is still inside its own code when it answers, so
// the answer only ends the process's loop, and the dialog is never let go: the process ends with
// it.
#include <fcntl.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/shell/folder_dialog_program.h"

namespace kg::shell {
namespace {

struct DialogState {
  bool done = false;
  std::optional<std::string> folder;
};

// The accepted folder's path; none for a choice without a local path.
std::optional<std::string> accepted_folder(GtkFileChooser* chooser) {
  GFile* file = gtk_file_chooser_get_file(chooser);
  if (file == nullptr)
    return std::nullopt;
  char* path = g_file_get_path(file);
  g_object_unref(file);
  std::optional<std::string> folder;
  if (path != nullptr)
    folder = path;
  g_free(path);
  return folder;
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto& state = *static_cast<DialogState*>(data);
  if (response == GTK_RESPONSE_ACCEPT)
    state.folder = accepted_folder(GTK_FILE_CHOOSER(dialog));
  state.done = true;
}

void on_dialog_destroyed(GtkWidget*, gpointer data) {
  static_cast<DialogState*>(data)->done = true;
}

// GTK's own dialog, where no portal draws it, gives no response when another client destroys its
// window: its end counts as no choice.
void watch_own_dialog(DialogState& state) {
  GList* windows = gtk_window_list_toplevels();
  for (GList* window = windows; window != nullptr; window = window->next) {
    if (GTK_IS_FILE_CHOOSER_DIALOG(window->data))
      g_signal_connect(window->data, "destroy", G_CALLBACK(on_dialog_destroyed), &state);
  }
  g_list_free(windows);
}

gboolean on_asker_gone(gint, GIOCondition, gpointer data) {
  static_cast<DialogState*>(data)->done = true;
  return G_SOURCE_REMOVE;
}

bool write_all(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

std::vector<std::string> folder_dialog_arguments(const FolderDialogRequest& request) {
  std::vector<std::string> arguments = {request.title};
  if (request.start_folder)
    arguments.push_back(*request.start_folder);
  return arguments;
}

int run_folder_dialog(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s <title> [<start folder>]\n", argc > 0 ? argv[0] : "");
    return 2;
  }
  // The answer leaves on a descriptor of its own, which nothing that the dialog starts (a bus,
  // an accessibility service) inherits to keep the answer open; what the dialog prints goes to
  // standard error.
  const int answer = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (answer < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    std::perror("folder dialog: standard output");
    return 1;
  }
  // GTK's messages name the dialog process by its own name.
  gchar* name = g_path_get_basename(argv[0]);
  g_set_prgname(name);
  g_free(name);
  // No arguments for GTK: the title and the folder are never read as its options.
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "folder dialog: cannot open a display\n");
    return 1;
  }
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);

  DialogState state;
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      argv[1], nullptr, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
  // A start folder that cannot be opened leaves the dialog at its own default place.
  if (argc == 3)
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), argv[2]);
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), &state);
  g_unix_fd_add(STDIN_FILENO, static_cast<GIOCondition>(G_IO_HUP | G_IO_ERR), on_asker_gone,
                &state);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  watch_own_dialog(state);
  while (!state.done)
    g_main_context_iteration(nullptr, TRUE);

  if (state.folder && !write_all(answer, *state.folder))
    return 1;
  return 0;
}

}  // namespace kg::shell
