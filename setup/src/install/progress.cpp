/*
 * Builds the progress payload by hand and emits it to the page as the progress event.
 */
#include "setup/src/install/progress.h"

namespace kg::setup {

std::string serialize_install_progress(const InstallProgress& progress) {
  std::string json = R"({"stage":")";
  // The stage is copied without escaping, so it must hold no quote or backslash.
  json += progress.stage;
  json += R"(","done":)";
  json += std::to_string(progress.done);
  json += R"(,"total":)";
  json += std::to_string(progress.total);
  json += '}';
  return json;
}

void emit_progress(shell::Application& app, std::string_view stage, std::uint64_t done,
                   std::uint64_t total) {
  app.emit(kProgressEvent, serialize_install_progress({stage, done, total}));
}

}  // namespace kg::setup
