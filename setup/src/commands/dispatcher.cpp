/*
 * Routes a page call by its command name. match turns the name into a Command, and invoke_handler
 * switches on it. info, check_location, launch and open_url are decoded and answered before
 * invoke_handler returns. install and pick_folder move the call into a task spawned on the
 * application's runtime, and that task answers later. An argument that fails to decode rejects the
 * call with the decoder's error text, and an unknown name returns false without touching the
 * resolver.
 */
#include "setup/src/commands/dispatcher.h"

#include <string_view>

#include "platform/shell/calls/arguments.h"
#include "setup/src/commands/launch.h"
#include "setup/src/commands/open_url.h"
#include "setup/src/commands/pick_folder.h"
#include "setup/src/install/install_command.h"
#include "setup/src/locations/location_info.h"
#include "setup/src/locations/proposals.h"

namespace kg::setup {
namespace {

// none stands for every name that is not one of the six commands.
enum class Command { none, info, check_location, launch, open_url, install, pick_folder };

// Selects by length first, then compares the bytes; nothing is allocated.
Command match(std::string_view name) {
  const auto is = [&](std::string_view command, Command which) {
    return name == command ? which : Command::none;
  };
  // Only one candidate exists per length, so a single comparison decides. For example, "infos"
  // (length 5) falls to default, and "Info" (length 4) fails the case-sensitive comparison with
  // "info".
  switch (name.size()) {
    case 4:
      return is("info", Command::info);
    case 6:
      return is("launch", Command::launch);
    case 7:
      return is("install", Command::install);
    case 8:
      return is("open_url", Command::open_url);
    case 11:
      return is("pick_folder", Command::pick_folder);
    case 14:
      return is("check_location", Command::check_location);
    default:
      return Command::none;
  }
}

// Answers null or the error text of a command's outcome.
void answer_status(shell::Resolver& resolver, Status outcome) {
  // A successful Status answers the JSON text null; a failure rejects with its error text.
  if (outcome) {
    std::move(resolver).resolve("null");
  } else {
    std::move(resolver).reject(outcome.error());
  }
}

void check_location(shell::PageCall& call) {
  auto path = shell::string_argument(call, "path");
  if (!path)
    return std::move(call.resolver).reject(path.error());
  // serialize_location_info appends to the string, so it starts empty.
  std::string json;
  serialize_location_info(location_info(*path), json);
  std::move(call.resolver).resolve(std::move(json));
}

void launch(shell::PageCall& call) {
  auto path = shell::string_argument(call, "path");
  if (!path)
    return std::move(call.resolver).reject(path.error());
  // path is decoded before autostart, so a payload missing both reports path.
  auto autostart = shell::bool_argument(call, "autostart");
  if (!autostart)
    return std::move(call.resolver).reject(autostart.error());
  answer_status(call.resolver, launch_product(*call.app, *path, *autostart));
}

void open_url(shell::PageCall& call) {
  auto url = shell::string_argument(call, "url");
  if (!url)
    return std::move(call.resolver).reject(url.error());
  answer_status(call.resolver, open_maker_page(*url));
}

}  // namespace

bool invoke_handler(shell::PageCall call) {
  switch (match(call.command)) {
    case Command::info:
      std::move(call.resolver).resolve(serialize_setup_info(setup_info()));
      return true;
    case Command::check_location:
      check_location(call);
      return true;
    case Command::launch:
      launch(call);
      return true;
    case Command::open_url:
      open_url(call);
      return true;
    case Command::install: {
      runtime::Runtime& runtime = call.app->runtime();
      // The call is moved into the task, which owns the resolver from here on; call must not be
      // used after this line.
      runtime.spawn(install_task(std::move(call)));
      return true;
    }
    case Command::pick_folder: {
      runtime::Runtime& runtime = call.app->runtime();
      runtime.spawn(pick_folder_task(std::move(call)));
      return true;
    }
    case Command::none:
      return false;
  }
  // Reached only by a value outside the enumerators, which is treated like an unknown name.
  return false;
}

}  // namespace kg::setup
