#include "setup/src/commands/open_url.h"

#include "platform/os/detached_process.h"
#include "platform/url/url.h"
#include "setup/config/project_constants.h"

namespace kg::setup {
namespace {

// Opens an address in the user's default browser; the Linux counterpart of explorer.
constexpr std::string_view kBrowserOpener = "xdg-open";

bool is_maker_page(const url::Url& address) {
  return address.scheme() == "https" && address.host() == kMakerHost && !address.port() &&
         address.href().find_first_of(",\"") == std::string::npos;
}

}  // namespace

Status open_maker_page(const std::string& url) {
  const auto address = url::parse(url);
  if (!address || !is_maker_page(*address))
    return fail(std::string(kUnsupportedAddress));
  return os::start_detached({
      .program = std::string(kBrowserOpener),
      .arguments = {address->href()},
  });
}

}  // namespace kg::setup
