#include "setup/config/page_grant.h"

#include <span>
#include <string_view>

#include "setup/config/app_constants.h"

namespace kg::setup {
namespace {

struct PluginOperations {
  std::string_view plugin;
  std::span<const std::string_view> operations;
};

// The core plugins' default sets, plus the window plugin's close, minimize and start_dragging
// for the page's title strip and Close button. Plugins and operations in byte order, so the keys
// are too.
constexpr std::string_view kApp[] = {"bundle_type",
                                     "identifier",
                                     "name",
                                     "register_listener",
                                     "remove_listener",
                                     "shell_version",
                                     "supports_multiple_windows",
                                     "version"};
constexpr std::string_view kEvent[] = {"emit", "emit_to", "listen", "unlisten"};
constexpr std::string_view kImage[] = {"from_bytes", "from_path", "new", "rgba", "size"};
constexpr std::string_view kMenu[] = {"append",
                                      "create_default",
                                      "get",
                                      "insert",
                                      "is_checked",
                                      "is_enabled",
                                      "items",
                                      "new",
                                      "popup",
                                      "prepend",
                                      "remove",
                                      "remove_at",
                                      "set_accelerator",
                                      "set_as_app_menu",
                                      "set_as_help_menu_for_nsapp",
                                      "set_as_window_menu",
                                      "set_as_windows_menu_for_nsapp",
                                      "set_checked",
                                      "set_enabled",
                                      "set_icon",
                                      "set_text",
                                      "text"};
constexpr std::string_view kPath[] = {"basename", "dirname",   "extname", "is_absolute",
                                      "join",     "normalize", "resolve", "resolve_directory"};
constexpr std::string_view kResources[] = {"close"};
constexpr std::string_view kTray[] = {"get_by_id",
                                      "new",
                                      "remove_by_id",
                                      "set_icon",
                                      "set_icon_as_template",
                                      "set_icon_with_as_template",
                                      "set_menu",
                                      "set_show_menu_on_left_click",
                                      "set_temp_dir_path",
                                      "set_title",
                                      "set_tooltip",
                                      "set_visible"};
constexpr std::string_view kWebview[] = {"get_all_webviews", "internal_toggle_devtools",
                                         "webview_position", "webview_size"};
constexpr std::string_view kWindow[] = {"activity_name",
                                        "available_monitors",
                                        "close",
                                        "current_monitor",
                                        "cursor_position",
                                        "get_all_windows",
                                        "inner_position",
                                        "inner_size",
                                        "internal_toggle_maximize",
                                        "is_always_on_top",
                                        "is_closable",
                                        "is_decorated",
                                        "is_enabled",
                                        "is_focused",
                                        "is_fullscreen",
                                        "is_maximizable",
                                        "is_maximized",
                                        "is_minimizable",
                                        "is_minimized",
                                        "is_resizable",
                                        "is_visible",
                                        "minimize",
                                        "monitor_from_point",
                                        "outer_position",
                                        "outer_size",
                                        "primary_monitor",
                                        "scale_factor",
                                        "scene_identifier",
                                        "start_dragging",
                                        "theme",
                                        "title"};

constexpr PluginOperations kGranted[] = {
    {"app", kApp},   {"event", kEvent},     {"image", kImage},
    {"menu", kMenu}, {"path", kPath},       {"resources", kResources},
    {"tray", kTray}, {"webview", kWebview}, {"window", kWindow},
};

}  // namespace

Result<shell::PageGrant> page_grant() {
  shell::PageGrant grant;
  for (const PluginOperations& plugin : kGranted) {
    for (std::string_view operation : plugin.operations) {
      auto window = shell::GlobPattern::compile(kSetupWindowLabel);
      if (!window)
        return fail(std::move(window).error());
      shell::GrantEntry entry{shell::LocalOrigin{}, {std::move(*window)}, {}, std::nullopt};
      std::vector<shell::GrantEntry> entries;
      entries.push_back(std::move(entry));
      grant.allowed.emplace_hint(
          grant.allowed.end(), shell::operation_key(plugin.plugin, operation), std::move(entries));
    }
  }
  grant.gate_own_commands = false;
  return grant;
}

}  // namespace kg::setup
