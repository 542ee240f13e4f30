// The "Change" button's folder dialog: answers the LocationInfo of the chosen folder, which
// always ends in the product's folder name, or null when nothing was chosen.
#pragma once

#include <optional>
#include <string>

#include "platform/os/path_text.h"
#include "platform/runtime/task.h"
#include "platform/shell/calls/page_call.h"

namespace kg::setup {

inline constexpr std::string_view kFolderDialogTitle = "Choose where to install KesselGrint";

runtime::Task<void> pick_folder_task(shell::PageCall call);

// The chosen folder as is when its last name is the product name in any ASCII letter case;
// otherwise the folder with the product name appended.
std::string product_folder(const std::string& chosen, os::PathStyle style = os::kHostPathStyle);

}  // namespace kg::setup
