// The shell's own state of a running application, shared by its GTK parts.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/runtime.h"
#include "platform/shell/app.h"
#include "platform/shell/bridge/event_hub.h"
#include "platform/shell/policy/page_call_check.h"

namespace kg::shell {

// A mouse button held down on a web view, from its press to its release: a window drag starts
// from it.
struct ButtonPress {
  guint button = 0;
  gint root_x = 0;
  gint root_y = 0;
  guint32 time = 0;
};

struct WindowLink;

struct WebWindow {
  std::string label;
  const WindowLink* link = nullptr;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  bool maximizable = true;
  // Counts the documents the web view has shown; an answer meant for an earlier document is
  // dropped.
  std::uint64_t document = 0;
  std::optional<ButtonPress> held_press;
  // Scripts for the page not yet handed to the web view, in the order queued, and when the
  // web view was last handed any.
  std::string queued_scripts;
  std::chrono::steady_clock::time_point last_evaluation;
};

struct AppState;

// What the GTK signal handlers of one window hold: the window is looked up by its label, so a
// handler that runs after the window is gone finds nothing. Kept for the application's life.
struct WindowLink {
  AppState* state;
  std::string label;
  WebWindow* window() const;
};

struct AppState {
  std::vector<std::unique_ptr<Plugin>> plugins;
  InvokeHandler invoke_handler;
  SetupHook setup_hook;

  // Set once the application is built.
  App* app = nullptr;
  std::optional<AppContext> context;
  ShellFacts facts;
  std::unique_ptr<runtime::Runtime> runtime;
  EventHub events;
  std::map<std::string, std::unique_ptr<WebWindow>, std::less<>> windows;
  std::vector<std::unique_ptr<WindowLink>> window_links;
  int exit_code = 0;

  WebWindow* window(std::string_view label);
};

// The state behind `app`.
AppState& app_state(App& app);

// The scheme and host of the shell's own pages: kgsetup://localhost/<asset path>.
inline constexpr std::string_view kPageScheme = "kgsetup";
inline constexpr std::string_view kPageHost = "localhost";

// Ends the event loop; the process then exits with `code`. Event-loop thread only.
void quit_application(AppState& state, int code);

// Evaluates a script of the shell's in the window's page, ignoring its result. Scripts queued
// close together run together, in order, each on its own (one that throws does not keep the
// next from running), at most once a frame; a lone script runs at once.
void run_page_script(WebWindow& window, const std::string& script);

// Hands one page call, as posted by the bridge of `window`, to the check and then on.
void handle_page_message(AppState& state, WebWindow& window, std::string_view text);

// Delivers `event` with its JSON payload to every listener. Event-loop thread only.
void deliver_event(AppState& state, std::string_view event, std::string_view payload_json);

// Answers page calls of the shell's own pages from the embedded files.
void register_page_protocol(AppState& state, WebKitWebContext* context);

}  // namespace kg::shell
