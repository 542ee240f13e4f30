/*
 * Builds the text of a Windows resource script: a language line, the icon group and the manifest
 * under fixed resource numbers, and a VERSIONINFO block whose numbers and strings come from the
 * program's constants. The version string is parsed first, and a parse error is the only way the
 * call fails. The strings sit in a table named "000004b0", and the Translation value 0x0, 0x4b0
 * repeats its two halves, so the two must change together.
 */
#include "setup/config/resource_script.h"

#include "platform/shell/policy/semantic_version.h"
#include "setup/config/app_constants.h"

namespace kg::setup {
namespace {

// English (United States): primary language 9, sublanguage 1.
constexpr std::string_view kLanguage = "LANGUAGE 9, 1";
// The standard numeric resource type of an application manifest.
constexpr int kManifestType = 24;
constexpr int kManifestResource = 1;
constexpr int kVersionResource = 1;

// Wraps the text in double quotes as it stands, with no escaping.
std::string quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

}  // namespace

Result<std::string> resource_script(std::string_view icon_file, std::string_view manifest_file) {
  auto version = shell::parse_semantic_version(kVersion);
  if (!version)
    return fail(std::move(version).error());
  // Four comma-separated numbers with a zero fourth part: version 1.0.0 gives "1,0,0,0".
  const std::string numbers = std::to_string(version->major) + "," +
                              std::to_string(version->minor) + "," +
                              std::to_string(version->patch) + ",0";
  std::string script;
  script += std::string(kLanguage) + "\n";
  script += std::to_string(kIconGroupResource) + " ICON " + quoted(icon_file) + "\n";
  script += std::to_string(kManifestResource) + " " + std::to_string(kManifestType) + " " +
            quoted(manifest_file) + "\n";
  script += std::to_string(kVersionResource) + " VERSIONINFO\n";
  script += "FILEVERSION " + numbers + "\n";
  script += "PRODUCTVERSION " + numbers + "\n";
  // No debug, pre-release, patched, private or special build; a Windows NT 32-bit-API application.
  script += "FILEFLAGSMASK 0x3F\nFILEFLAGS 0x0\nFILEOS 0x40004\nFILETYPE 0x1\nFILESUBTYPE 0x0\n";
  script += "BEGIN\n";
  script += "  BLOCK \"StringFileInfo\"\n  BEGIN\n";
  // Language neutral, UTF-16.
  script += "    BLOCK \"000004b0\"\n    BEGIN\n";
  const std::pair<std::string_view, std::string_view> strings[] = {
      {"CompanyName", kCompanyName}, {"FileDescription", kProductName}, {"FileVersion", kVersion},
      {"ProductName", kProductName}, {"ProductVersion", kVersion},
  };
  for (const auto& [name, value] : strings)
    script += "      VALUE " + quoted(name) + ", " + quoted(value) + "\n";
  script += "    END\n  END\n";
  script += "  BLOCK \"VarFileInfo\"\n  BEGIN\n    VALUE \"Translation\", 0x0, 0x4b0\n  END\n";
  script += "END\n";
  return script;
}

}  // namespace kg::setup
