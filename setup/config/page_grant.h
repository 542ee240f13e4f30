// The page grant: the shell operations the setup page may call, each only from local pages in
// the window labelled "setup". The program's own commands need no grant.
#pragma once

#include "platform/base/result.h"
#include "platform/shell/page_grant.h"

namespace kg::setup {

// Fails only if the window pattern does not compile.
Result<shell::PageGrant> page_grant();

}  // namespace kg::setup
