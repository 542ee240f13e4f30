// The window builder: a GTK window holding one WebKit web view that shows an application page,
// with the page bridge placed into the shell's own pages.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "platform/shell/bridge/page_bridge.h"
#include "platform/shell/linux/app_state.h"

namespace kg::shell {
namespace {

// Builds "<kPageScheme>://<kPageHost>/<page>", dropping every leading slash of the page so exactly
// one slash follows the host: "index.html", "/index.html" and "//index.html" give the same
// address. The empty page gives the bare prefix that is_own_page compares with, and "*" gives the
// pattern new_content_manager limits the bridge script to.
std::string page_address(std::string_view page) {
  std::string address(kPageScheme);
  address.append("://").append(kPageHost).append("/");
  while (page.starts_with('/'))
    page.remove_prefix(1);
  return address.append(page);
}

// Any URI that starts with the shell's own scheme and host counts, whatever path, query or
// fragment follows; a null URI does not.
bool is_own_page(const char* uri) {
  const std::string prefix = page_address("");
  return uri != nullptr && std::string_view(uri).starts_with(prefix);
}

// The shortest time between two evaluations of queued scripts: a frame at 60 Hz.
constexpr std::chrono::milliseconds kEvaluationInterval{16};

// Runs from the timer that run_page_script schedules, looking the window up through the link at
// that moment, so a window destroyed meanwhile, or a queue already cleared by a new document,
// leaves nothing to do.
void evaluate_queued_scripts(const WindowLink& link) {
  WebWindow* window = link.window();
  if (window == nullptr || window->queued_scripts.empty())
    return;
  // Emptying the queue before evaluating means the next run_page_script sees an empty queue and
  // schedules a new timer instead of appending to a batch already sent; the time stamp spaces that
  // timer from this evaluation.
  const std::string scripts = std::exchange(window->queued_scripts, {});
  window->last_evaluation = std::chrono::steady_clock::now();
  // No completion callback is passed, so neither a result nor an evaluation error comes back here;
  // errors inside each script are rethrown in the page by the wrapper run_page_script adds.
  webkit_web_view_evaluate_javascript(window->view, scripts.c_str(),
                                      static_cast<gssize>(scripts.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

// The WebWindow goes with its entry in state.windows, while the WindowLink stays owned by
// state.window_links; the handlers below all check link.window() for null before using the window.
// Closing the last window ends the application with status 0.
void on_destroy(GtkWidget*, gpointer data) {
  const WindowLink& link = *static_cast<WindowLink*>(data);
  AppState& state = *link.state;
  state.events.forget_window(link.label);
  state.windows.erase(link.label);
  if (state.windows.empty())
    quit_application(state, 0);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED)
    return;
  const WindowLink& link = *static_cast<WindowLink*>(data);
  if (WebWindow* window = link.window()) {
    // A new document: the old one's pending calls and subscriptions are gone with it.
    ++window->document;
    // Scripts queued for the old page must not run on the new one; a timer already scheduled then
    // finds an empty queue and does nothing.
    window->queued_scripts.clear();
    link.state->events.forget_window(link.label);
  }
}

// Only the shell's own pages may be shown; nothing opens a second window.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  // Response decisions, whether to show a resource already fetched, pass unchanged. Navigations
  // pass only to the shell's own pages; every other decision type, a new-window action among them,
  // falls through to be ignored.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
    return FALSE;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    if (is_own_page(webkit_uri_request_get_uri(request)))
      return FALSE;
  }
  // Returning TRUE tells WebKit the decision was taken here; the FALSE returns above leave
  // WebKit's default, which lets the load go on.
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// Records the press that start_dragging in the window plugin needs to begin a move drag, with root
// coordinates cut to whole pixels. Returning FALSE lets the web view handle the press too, so the
// page still gets its mousedown and can ask for the drag.
gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  const WindowLink& link = *static_cast<WindowLink*>(data);
  if (WebWindow* window = link.window()) {
    window->held_press = ButtonPress{event->button, static_cast<gint>(event->x_root),
                                     static_cast<gint>(event->y_root), event->time};
  }
  return FALSE;
}

// A drag the page asks for once the button is up again would never end: the window would follow
// the pointer until the next press.
gboolean on_button_release(GtkWidget*, GdkEventButton* event, gpointer data) {
  const WindowLink& link = *static_cast<WindowLink*>(data);
  // Only the release of the held button forgets the press; releasing another button leaves a drag
  // still possible.
  if (WebWindow* window = link.window();
      window && window->held_press && window->held_press->button == event->button)
    window->held_press.reset();
  return FALSE;
}

// Messages that are not strings, and messages for a window already gone, are dropped.
// jsc_value_to_string returns a new copy, freed here once handle_page_message has used it.
void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  const WindowLink& link = *static_cast<WindowLink*>(data);
  WebWindow* window = link.window();
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (window == nullptr || !jsc_value_is_string(value))
    return;
  char* text = jsc_value_to_string(value);
  handle_page_message(*link.state, *window, text);
  g_free(text);
}

// Scales each 0–255 channel to GDK's 0.0–1.0 range, e.g. 255 gives 1.0 and 128 about 0.502.
GdkRGBA rgba(Colour colour) {
  return {colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0, colour.alpha / 255.0};
}

void set_window_background(GtkWindow* window, Colour colour) {
  // The longest rule, with three-digit channels and alpha "1.000", is 53 characters, so 96 bytes
  // hold it with its NUL.
  char css[96];
  std::snprintf(css, sizeof css, "window { background-color: rgba(%u,%u,%u,%.3f); }", colour.red,
                colour.green, colour.blue, colour.alpha / 255.0);
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)),
                                 GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The style context keeps its own reference to the provider, so the local one is released.
  g_object_unref(provider);
}

void set_window_icon(GtkWindow* window, const DefaultWindowIcon& icon) {
  // Takes only tightly packed 8-bit RGBA: the buffer must hold exactly width × height × 4 bytes,
  // counted in std::size_t, e.g. 1024 bytes for a 16 × 16 icon; anything else leaves the window
  // without an icon.
  if (icon.width == 0 || icon.height == 0 ||
      icon.rgba.size() != std::size_t{icon.width} * icon.height * 4)
    return;
  GBytes* pixels = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                static_cast<int>(icon.height), static_cast<int>(icon.width * 4));
  gtk_window_set_icon(window, pixbuf);
  // The pixbuf keeps the bytes and the window keeps the pixbuf, so both local references are
  // released.
  g_object_unref(pixbuf);
  g_bytes_unref(pixels);
}

// The primary monitor (the first when none is marked primary) places the window's top-left
// corner at the middle of its work area, each half truncated toward zero.
void center_on_primary_monitor(GtkWindow* window, int width, int height) {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr)
    monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr)
    return;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  // Example: a work area at x 0 and 1920 wide with a window 800 wide gives x = 560. The size used
  // is the one from the settings, not a measured one.
  gtk_window_move(window, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
}

// Each window gets a context of its own. With a data directory, site data and cache both live
// under it and persist; without one, an ephemeral manager keeps them only in memory. The context
// holds the manager, so the local reference is dropped.
WebKitWebContext* new_web_context(AppState& state, const std::string& data_directory) {
  WebKitWebsiteDataManager* data = nullptr;
  if (!data_directory.empty()) {
    data = webkit_website_data_manager_new("base-data-directory", data_directory.c_str(),
                                           "base-cache-directory", data_directory.c_str(), nullptr);
  } else {
    data = webkit_website_data_manager_new_ephemeral();
  }
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  // Registering the shell's scheme as secure lets its pages count as a secure context, which web
  // features limited to secure origins require.
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(context), std::string(kPageScheme).c_str());
  register_page_protocol(state, context);
  return context;
}

// The bridge is injected at document start, into the top frame only, and only on addresses under
// the own-page pattern, so other pages never see the invoke key; it is built per window because it
// carries the window's label.
WebKitUserContentManager* new_content_manager(AppState& state, WindowLink* link) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const std::string script = bridge_script(state.facts.invoke_key, link->label);
  const std::string own_pages = page_address("*");
  const char* allowed[] = {own_pages.c_str(), nullptr};
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed, nullptr);
  webkit_user_content_manager_add_script(content, user_script);
  webkit_user_script_unref(user_script);
  const std::string signal = "script-message-received::" + std::string(kMessageHandlerName);
  g_signal_connect(content, signal.c_str(), G_CALLBACK(on_script_message), link);
  webkit_user_content_manager_register_script_message_handler(
      content, std::string(kMessageHandlerName).c_str());
  return content;
}

}  // namespace

Status WindowBuilder::build() {
  AppState& state = app_state(app_);
  const Settings& s = settings_;
  if (state.window(s.label) != nullptr)
    return fail("a window with the label `" + s.label + "` already exists");

  auto window = std::make_unique<WebWindow>();
  window->label = s.label;
  window->maximizable = s.maximizable;
  // The link lives on the heap, owned by state.window_links, so its address stays fixed as that
  // list grows and outlives the WebWindow; every signal handler and the script timer receive this
  // pointer.
  WindowLink* link =
      state.window_links.emplace_back(std::make_unique<WindowLink>(WindowLink{&state, s.label}))
          .get();
  window->link = link;

  // The dark preference is set on GTK's default settings, so it applies to every window of the
  // process.
  if (s.theme == Theme::dark)
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);

  GtkWindow* gtk_window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  window->window = gtk_window;
  gtk_window_set_title(gtk_window, s.title.c_str());
  gtk_window_set_decorated(gtk_window, s.decorations);
  gtk_window_set_resizable(gtk_window, s.resizable);
  // A window that cannot be resized keeps its size request, not its default size.
  if (s.resizable) {
    gtk_window_set_default_size(gtk_window, s.width, s.height);
  } else {
    gtk_widget_set_size_request(GTK_WIDGET(gtk_window), s.width, s.height);
  }
  if (s.background)
    set_window_background(gtk_window, *s.background);
  if (state.context->default_window_icon)
    set_window_icon(gtk_window, *state.context->default_window_icon);
  if (s.center)
    center_on_primary_monitor(gtk_window, s.width, s.height);

  // The view takes its own references to the context and content manager as construction
  // properties, so the local ones are dropped right after.
  WebKitWebContext* web_context = new_web_context(state, s.data_directory);
  WebKitUserContentManager* content = new_content_manager(state, link);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                            "user-content-manager", content, nullptr));
  g_object_unref(content);
  g_object_unref(web_context);
  window->view = WEBKIT_WEB_VIEW(view);
  // Setting the view's background too lets the colour show wherever the page draws none of its
  // own.
  if (s.background) {
    const GdkRGBA colour = rgba(*s.background);
    webkit_web_view_set_background_color(window->view, &colour);
  }
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), link);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), link);
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_button_press), link);
  g_signal_connect(view, "button-release-event", G_CALLBACK(on_button_release), link);
  g_signal_connect(gtk_window, "destroy", G_CALLBACK(on_destroy), link);
  gtk_container_add(GTK_CONTAINER(gtk_window), view);

  // The window is registered before the load starts, so any callback from then on finds it through
  // link.window().
  state.windows.emplace(s.label, std::move(window));
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), page_address(s.page).c_str());
  gtk_widget_show_all(GTK_WIDGET(gtk_window));
  gtk_window_present(gtk_window);
  gtk_widget_grab_focus(view);
  return {};
}

void run_page_script(WebWindow& window, const std::string& script) {
  // Each evaluation is a message to the web process, a run of the script and a render of the
  // page there: thousands of events a second (a download's progress) would cost as many of each,
  // taken from the processor that the download needs. Scripts are therefore handed over at most
  // once a frame, all that were queued meanwhile in one evaluation.
  const bool evaluation_due = !window.queued_scripts.empty();
  // Each script runs in its own try, so one that throws does not stop the rest of the batch; its
  // error is rethrown from a timeout, where the page reports it as uncaught.
  window.queued_scripts.append("try{").append(script).append(
      "}catch(e){setTimeout(()=>{throw e;});}\n");
  if (evaluation_due)
    return;
  const auto now = std::chrono::steady_clock::now();
  // Example: a script arriving 5 ms after the last evaluation waits ceil(16 − 5) = 11 ms; one
  // arriving 40 ms after gets a negative wait, clamped to 0. Idle priority lets pending input and
  // drawing run first.
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(window.last_evaluation +
                                                                 kEvaluationInterval - now);
  // The timer carries the link rather than the window, so a window closed before it fires is found
  // missing instead of being used after it is gone.
  g_timeout_add_full(
      G_PRIORITY_DEFAULT_IDLE, static_cast<guint>(std::max<std::int64_t>(wait.count(), 0)),
      [](gpointer data) -> gboolean {
        evaluate_queued_scripts(*static_cast<const WindowLink*>(data));
        return G_SOURCE_REMOVE;
      },
      const_cast<WindowLink*>(window.link), nullptr);
}

}  // namespace kg::shell
