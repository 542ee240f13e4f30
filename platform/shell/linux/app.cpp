/*
 * Builds and runs the GTK application on the process's first thread. AppBuilder::run checks its
 * preconditions and opens the display, moves the builder's plugins, handlers and context into one
 * heap AppState, and wraps it in an App that points back to it. It then initializes each plugin,
 * queues on_loop_ready and blocks in gtk_main until quit_application ends the loop, then exits the
 * process with the stored code. App::emit and App::request_exit post jobs that hold the raw
 * AppState pointer, which stays valid because the App is never deleted. WindowLink and
 * AppState::window look windows up by label, so a window that is gone yields null.
 */
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/shell/assets/asset_provider.h"
#include "platform/shell/linux/app_state.h"
#include "platform/shell/linux/main_loop.h"

namespace kg::shell {
namespace {

// Ends the process at once: a failure after the loop has started has no way back to main.
[[noreturn]] void fail_running(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::abort();
}

// Runs as the first idle job of gtk_main, so page files are prepared and the setup hook runs
// inside the running loop; G_SOURCE_REMOVE makes it run once.
gboolean on_loop_ready(gpointer data) {
  AppState& state = *static_cast<AppState*>(data);
  state.context->page_files->prepare(*state.app);
  if (state.setup_hook) {
    const Status outcome = state.setup_hook(*state.app);
    if (!outcome)
      fail_running("error while setting up the application: " + outcome.error());
  }
  return G_SOURCE_REMOVE;
}

// With only DISPLAY=:0 set the text reads "cannot open a display (DISPLAY=:0, WAYLAND_DISPLAY=)",
// and an unset variable shows as empty.
std::string display_failure() {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  std::string text = "cannot open a display";
  if (display == nullptr && wayland == nullptr)
    return text + " (neither DISPLAY nor WAYLAND_DISPLAY is set)";
  return text + " (DISPLAY=" + (display ? display : "") +
         ", WAYLAND_DISPLAY=" + (wayland ? wayland : "") + ")";
}

}  // namespace

WebWindow* AppState::window(std::string_view label) {
  const auto found = windows.find(label);
  return found == windows.end() ? nullptr : found->second.get();
}

AppState& app_state(App& app) {
  return *app.state_;
}

WebWindow* WindowLink::window() const {
  return state->window(label);
}

// The code is stored even when no loop is running, and run's std::exit picks it up once gtk_main
// returns.
void quit_application(AppState& state, int code) {
  state.exit_code = code;
  if (gtk_main_level() > 0)
    gtk_main_quit();
}

std::string AppBuilder::run(AppContext context) && {
  if (!invoke_key_)
    return invoke_key_failure_;
  if (!context.page_files)
    return "the application context has no page files";
  // On Linux the thread id equals the process id only on the process's first thread.
  if (gettid() != getpid())
    return "the event loop must run on the process's first thread";
  if (!gtk_init_check(nullptr, nullptr))
    return display_failure();

  auto owned_state = std::make_unique<AppState>();
  AppState& state = *owned_state;
  state.plugins = std::move(plugins_);
  state.invoke_handler = std::move(invoke_handler_);
  state.setup_hook = std::move(setup_hook_);
  state.context = std::move(context);
  state.facts.invoke_key = std::move(*invoke_key_);
  state.facts.local_pages = local_pages_for_protocol(kPageScheme, std::nullopt);
  for (const std::unique_ptr<Plugin>& plugin : state.plugins)
    state.facts.plugins.emplace_back(plugin->name());
  state.runtime = std::make_unique<runtime::Runtime>();
  // The application lives until the process ends: nothing is torn down behind work in progress.
  App& app = *new App(std::move(owned_state));
  for (const std::unique_ptr<Plugin>& plugin : state.plugins)
    plugin->initialize(app);

  // Queued before gtk_main, so it runs once the loop has started, with &state valid for the life
  // of the process.
  g_idle_add(on_loop_ready, &state);
  gtk_main();
  std::fflush(stdout);
  // run never returns to its caller once the loop has started: the exit code is 0 unless
  // quit_application set another.
  std::exit(state.exit_code);
}

// The back pointer is what on_loop_ready and the page-call code reach through state.app.
App::App(std::unique_ptr<AppState> state) : state_(std::move(state)) {
  state_->app = this;
}

App::~App() = default;

void App::emit(std::string_view event, std::string payload_json) {
  post_to_main_loop([state = state_.get(), event = std::string(event),
                     payload = std::move(payload_json)] { deliver_event(*state, event, payload); });
}

void App::request_exit(int code) {
  post_to_main_loop([state = state_.get(), code] { quit_application(*state, code); });
}

// The first plugin that is also a FolderDialogs answers, blocking the calling thread; with none,
// there is no folder.
std::optional<std::string> App::pick_folder_blocking(const FolderDialogRequest& request) {
  for (const std::unique_ptr<Plugin>& plugin : state_->plugins) {
    if (auto* dialogs = dynamic_cast<FolderDialogs*>(plugin.get()))
      return dialogs->pick_folder_blocking(request);
  }
  return std::nullopt;
}

runtime::Runtime& App::runtime() {
  return *state_->runtime;
}

}  // namespace kg::shell
