// The setup program's fixed description of itself: names, version, page policy, the window's
// label, and what the executable tells Windows about itself. The version (kVersion) is the
// project's, from the generated project_constants.h.
#pragma once

#include <array>
#include <string_view>

#include "setup/config/project_constants.h"

namespace kg::setup {

inline constexpr std::string_view kProductName = "KesselGrint Setup";
inline constexpr std::string_view kIdentifier = "com.kesselgrint.setup";
inline constexpr std::string_view kDescription =
    "KesselGrint Setup - downloads and installs KesselGrint";
inline constexpr std::string_view kPackageName = "kesselgrint-setup";
// The maker, as the version block names it.
inline constexpr std::string_view kCompanyName = "kesselgrint";

// Sent with every HTML page served from the page files.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; img-src 'self' data:; connect-src 'self' ipc: http://ipc.localhost; "
    "style-src 'self' 'unsafe-inline'; font-src 'self' data:";

// A development build loads the page from the page project's development server instead of the
// embedded files.
inline constexpr std::string_view kDevelopmentServerAddress = "http://localhost:1420/";
// Relative to this program's project folder: the source tree's shared built-page folder, and the
// packaging icons of the main product's application project.
inline constexpr std::string_view kFrontendFolder = "../dist";
inline constexpr std::array<std::string_view, 3> kPackagingIcons = {
    "../desktop/icons/32x32.png", "../desktop/icons/128x128.png", "../desktop/icons/icon.ico"};

// The folder dialog's process: the program's own executable, started again with this variable
// set to "1" in its environment (and in no other's), under this name.
inline constexpr std::string_view kFolderDialogVariable = "KESSELGRINT_FOLDER_DIALOG";
inline constexpr std::string_view kFolderDialogName = "kesselgrint-folder-dialog";

// The label of the setup window, which is also the window pattern of the page grant.
inline constexpr std::string_view kSetupWindowLabel = "setup";

// The executable's icon group: its resource number and the sizes of its images, in order.
inline constexpr int kIconGroupResource = 32512;
inline constexpr std::array<int, 6> kIconSizes = {16, 24, 32, 48, 64, 256};

// Asks Windows for version 6 of the common controls; declares nothing else.
inline constexpr std::string_view kApplicationManifest =
    R"(<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0"> <dependency> )"
    R"(<dependentAssembly><assemblyIdentity type="win32" )"
    R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0" processorArchitecture="*" )"
    R"(publicKeyToken="6595b64144ccf1df" language="*"></assemblyIdentity></dependentAssembly> )"
    R"(</dependency> </assembly>)";

}  // namespace kg::setup
