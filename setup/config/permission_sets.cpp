/*
 * Builds the permission catalogue from constant tables. Each PluginSet lists a plugin's
 * default-set operations and its other operations, and plugin_manifest turns that row into a
 * manifest holding one permitting and one refusing entry per name. core_manifest adds a set with
 * no entries of its own, whose default set only refers to the core plugins' default sets.
 * permission_catalogue files every manifest under its key, putting the core prefix before core
 * plugin names. The tables are constexpr views over string literals; text is copied into
 * std::string only while manifests are built.
 */
#include "setup/config/permission_sets.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kg::setup {
namespace {

using Names = std::span<const std::string_view>;

// An entry pair named after `name` that permits or refuses `operation`.
struct EntryPair {
  // Only this forms the entry names, as the permitting or refusing prefix followed by it, while
  // `operation` is what those entries list; for dialog the name "ask" yields entries covering
  // "message".
  std::string_view name;
  std::string_view operation;
};

struct PluginSet {
  std::string_view plugin;
  // Selects the key: true makes set_key put the core prefix before `plugin`, so "app" is filed as
  // "core.app"; false files it under the bare name, as with "dialog".
  bool core;
  // The operations of the plugin's default set, in the set's order.
  Names standard;
  // The plugin's other operations.
  Names others;
  // Further pairs named after something other than the operation they cover.
  std::span<const EntryPair> extra_pairs;
};

// Order here is the order of the default set's members; the entries come out sorted by name
// regardless.
constexpr std::string_view kAppStandard[] = {"version",         "name",
                                             "shell_version",   "identifier",
                                             "bundle_type",     "register_listener",
                                             "remove_listener", "supports_multiple_windows"};
// These get entries of their own but stay out of the default set; 8 standard plus 8 others give
// core.app its 16 operations and 32 entries.
constexpr std::string_view kAppOthers[] = {"app_hide",
                                           "app_show",
                                           "default_window_icon",
                                           "exit",
                                           "fetch_data_store_identifiers",
                                           "remove_data_store",
                                           "set_app_theme",
                                           "set_dock_visibility"};

constexpr std::string_view kEventStandard[] = {"listen", "unlisten", "emit", "emit_to"};

constexpr std::string_view kImageStandard[] = {"new", "from_bytes", "from_path", "rgba", "size"};

constexpr std::string_view kMenuStandard[] = {"new",
                                              "append",
                                              "prepend",
                                              "insert",
                                              "remove",
                                              "remove_at",
                                              "items",
                                              "get",
                                              "popup",
                                              "create_default",
                                              "set_as_app_menu",
                                              "set_as_window_menu",
                                              "text",
                                              "set_text",
                                              "is_enabled",
                                              "set_enabled",
                                              "set_accelerator",
                                              "set_as_windows_menu_for_nsapp",
                                              "set_as_help_menu_for_nsapp",
                                              "is_checked",
                                              "set_checked",
                                              "set_icon"};

constexpr std::string_view kPathStandard[] = {
    "resolve_directory", "resolve", "normalize", "join",
    "dirname",           "extname", "basename",  "is_absolute"};

// A single operation, so core.resources gets 2 entries and 1 default member.
constexpr std::string_view kResourcesStandard[] = {"close"};

constexpr std::string_view kTrayStandard[] = {"new",
                                              "get_by_id",
                                              "remove_by_id",
                                              "set_icon",
                                              "set_menu",
                                              "set_tooltip",
                                              "set_title",
                                              "set_visible",
                                              "set_temp_dir_path",
                                              "set_icon_as_template",
                                              "set_icon_with_as_template",
                                              "set_show_menu_on_left_click"};

// Only these 4 of webview's 18 operations join its default set; the 14 below get entries alone.
constexpr std::string_view kWebviewStandard[] = {"get_all_webviews", "webview_position",
                                                 "webview_size", "internal_toggle_devtools"};
constexpr std::string_view kWebviewOthers[] = {"clear_all_browsing_data",
                                               "create_webview",
                                               "create_webview_window",
                                               "print",
                                               "reparent",
                                               "set_webview_auto_resize",
                                               "set_webview_background_color",
                                               "set_webview_focus",
                                               "set_webview_position",
                                               "set_webview_size",
                                               "set_webview_zoom",
                                               "webview_close",
                                               "webview_hide",
                                               "webview_show"};

constexpr std::string_view kWindowStandard[] = {"get_all_windows",    "scale_factor",
                                                "inner_position",     "outer_position",
                                                "inner_size",         "outer_size",
                                                "is_fullscreen",      "is_minimized",
                                                "is_maximized",       "is_focused",
                                                "is_decorated",       "is_resizable",
                                                "is_maximizable",     "is_minimizable",
                                                "is_closable",        "is_visible",
                                                "is_enabled",         "title",
                                                "current_monitor",    "primary_monitor",
                                                "monitor_from_point", "available_monitors",
                                                "cursor_position",    "theme",
                                                "is_always_on_top",   "activity_name",
                                                "scene_identifier",   "internal_toggle_maximize"};
// 51 operations which, with the 28 standard ones, give core.window 79 operations and 158 entries;
// close, minimize and start_dragging are here, so they have entries but no place in the default
// set.
constexpr std::string_view kWindowOthers[] = {"center",
                                              "close",
                                              "create",
                                              "destroy",
                                              "hide",
                                              "maximize",
                                              "minimize",
                                              "request_user_attention",
                                              "set_always_on_bottom",
                                              "set_always_on_top",
                                              "set_background_color",
                                              "set_badge_count",
                                              "set_badge_label",
                                              "set_closable",
                                              "set_content_protected",
                                              "set_cursor_grab",
                                              "set_cursor_icon",
                                              "set_cursor_position",
                                              "set_cursor_visible",
                                              "set_decorations",
                                              "set_effects",
                                              "set_enabled",
                                              "set_focus",
                                              "set_focusable",
                                              "set_fullscreen",
                                              "set_fullscreen_on_monitor",
                                              "set_icon",
                                              "set_ignore_cursor_events",
                                              "set_max_size",
                                              "set_maximizable",
                                              "set_min_size",
                                              "set_minimizable",
                                              "set_overlay_icon",
                                              "set_position",
                                              "set_progress_bar",
                                              "set_resizable",
                                              "set_shadow",
                                              "set_simple_fullscreen",
                                              "set_size",
                                              "set_size_constraints",
                                              "set_skip_taskbar",
                                              "set_theme",
                                              "set_title",
                                              "set_title_bar_style",
                                              "set_visible_on_all_workspaces",
                                              "show",
                                              "start_dragging",
                                              "start_resize_dragging",
                                              "toggle_maximize",
                                              "unmaximize",
                                              "unminimize"};

// The default set's members come out in this order: permit-message, permit-save, permit-open.
constexpr std::string_view kDialogStandard[] = {"message", "save", "open"};
// Asking and confirming are message dialogs.
constexpr EntryPair kDialogExtraPairs[] = {{"ask", "message"}, {"confirm", "message"}};

// Catalogue order: the core plugins alphabetically, then the native-dialog plugin.
constexpr PluginSet kPluginSets[] = {
    {"app", true, kAppStandard, kAppOthers, {}},
    {"event", true, kEventStandard, {}, {}},
    {"image", true, kImageStandard, {}, {}},
    {"menu", true, kMenuStandard, {}, {}},
    {"path", true, kPathStandard, {}, {}},
    {"resources", true, kResourcesStandard, {}, {}},
    {"tray", true, kTrayStandard, {}, {}},
    {"webview", true, kWebviewStandard, kWebviewOthers, {}},
    {"window", true, kWindowStandard, kWindowOthers, {}},
    {"dialog", false, kDialogStandard, {}, kDialogExtraPairs},
};

// The core set's default set: the core plugins' default sets in this order.
constexpr std::string_view kCoreStandardPlugins[] = {
    "path", "event", "window", "webview", "app", "image", "resources", "menu", "tray"};

// Gives the catalogue key of a plugin set: with `core` the shared core prefix is prepended, e.g.
// "tray" becomes "core.tray"; otherwise the key is the plugin name unchanged.
std::string set_key(std::string_view plugin, bool core) {
  return core ? std::string(shell::kCorePluginSetPrefix) + std::string(plugin)
              : std::string(plugin);
}

// Plain concatenation with no separator, so the prefix must end in its own delimiter, as "permit-"
// does.
std::string entry_name(std::string_view prefix, std::string_view name) {
  return std::string(prefix) + std::string(name);
}

// Both manifest builders use this, so every default set has the shared default-set name and an
// empty description; only its members differ.
shell::PermissionSet default_set(std::vector<std::string> members) {
  return {std::string(shell::kDefaultSetName), std::string(), std::move(members)};
}

// The core set's default set lists references built as key, separator and default-set name, e.g.
// "core.path/standard". They follow kCoreStandardPlugins' order, not catalogue order, and the core
// set has no entries.
shell::PermissionManifest core_manifest() {
  std::vector<std::string> members;
  for (std::string_view plugin : kCoreStandardPlugins) {
    members.push_back(set_key(plugin, true) + shell::kSetReferenceSeparator +
                      std::string(shell::kDefaultSetName));
  }
  return {default_set(std::move(members)), {}, {}};
}

// Builds one plugin's manifest. The default set takes a permitting-entry name for each standard
// operation, in table order. Each extra pair and each standard and other operation (which names
// itself) becomes a pair, and each pair yields one permitting and one refusing entry. For dialog
// the names ask, confirm, message, open and save give 5 permitting and 5 refusing entries, 10 in
// all, covering 3 operations.
shell::PermissionManifest plugin_manifest(const PluginSet& set) {
  std::vector<std::string> members;
  for (std::string_view operation : set.standard)
    members.push_back(entry_name(shell::kPermitPrefix, operation));

  // Extra pairs go in first; the sort below places them by name anyway.
  std::vector<EntryPair> pairs(set.extra_pairs.begin(), set.extra_pairs.end());
  for (Names operations : {set.standard, set.others}) {
    for (std::string_view operation : operations)
      pairs.push_back({operation, operation});
  }
  // Names must be unique within a plugin: a repeated name maps to one entry key, so only the first
  // pair emplaced would be kept, and std::sort keeps no order among equal names.
  std::sort(pairs.begin(), pairs.end(),
            [](const EntryPair& a, const EntryPair& b) { return a.name < b.name; });

  shell::PermissionManifest manifest{default_set(std::move(members)), {}, {}};
  for (const EntryPair& pair : pairs) {
    std::string name = entry_name(shell::kPermitPrefix, pair.name);
    // Pairs arrive in ascending name order, and every permitting name sorts before every refusing
    // one. The entries are kept in name order, so each new name belongs at the end, and the hint
    // is always the right position.
    manifest.entries.emplace_hint(manifest.entries.end(), name,
                                  shell::PermissionEntry{name, {std::string(pair.operation)}, {}});
  }
  // A second pass, instead of interleaving both entries per pair, keeps every insertion at the
  // end: permit-ask to permit-save first, then refuse-ask to refuse-save.
  for (const EntryPair& pair : pairs) {
    std::string name = entry_name(shell::kRefusePrefix, pair.name);
    manifest.entries.emplace_hint(manifest.entries.end(), name,
                                  shell::PermissionEntry{name, {}, {std::string(pair.operation)}});
  }
  return manifest;
}

}  // namespace

// Every key here differs ("core", the "core."-prefixed plugin keys and "dialog"), so each emplace
// inserts. The tests read the catalogue back in key order, core through dialog, whatever the order
// of kPluginSets.
shell::PermissionCatalogue permission_catalogue() {
  shell::PermissionCatalogue catalogue;
  catalogue.emplace(std::string(shell::kCoreSetKey), core_manifest());
  for (const PluginSet& set : kPluginSets)
    catalogue.emplace(set_key(set.plugin, set.core), plugin_manifest(set));
  return catalogue;
}

}  // namespace kg::setup
