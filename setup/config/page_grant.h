// The page grant: the shell operations the setup page may call, each only from local pages in
// the window labelled "setup". The program's own commands need no grant.
#pragma once

#include "platform/base/result.h"
#include "platform/shell/policy/page_grant_types.h"
#include "platform/shell/policy/permission_catalogue.h"

namespace kg::setup {

// Every operation that the core set's default set of `catalogue` stands for, plus the window
// plugin's close, minimize and start_dragging for the page's title strip and Close button. Made
// once with the context and stored resolved: a page call never looks into the catalogue. Fails
// only if the catalogue lacks a set or entry that the core set names, or the window pattern does
// not compile.
Result<shell::PageGrant> page_grant(const shell::PermissionCatalogue& catalogue);

}  // namespace kg::setup
