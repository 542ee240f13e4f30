#include "setup/src/commands/open_url.h"

namespace kg::setup {

// TEMPORARY until the URL parser lands: refuses every address.
Status open_maker_page(const std::string&) {
  return fail(std::string(kUnsupportedAddress));
}

}  // namespace kg::setup
