// A stand-in for KesselGrint's installer, for tests. Run as `fake_installer /S /D=<folder>`, it
// installs as the real installer does: the product's executable "kesselgrint.exe" in the
// folder, the folder in the registry (HKCU\Software\KesselGrint\KesselGrint, default value), and
// the shortcut "KesselGrint.lnk" on the Desktop. Other arguments end it with code 64 and no
// install. The installed kesselgrint.exe is a script that records how it was started (its
// working folder, then its arguments) in launched.txt in its working folder,
// moved into place once written.
//
// The environment steers it:
//   KG_FAKE_INSTALLER_LOG      a file that receives its arguments, one per line, argv[0] first
//   KG_FAKE_INSTALLER_EXIT     the exit code after the install (default 0)
//   KG_FAKE_INSTALLER_PRODUCT  "none": nothing is installed
//   KG_FAKE_INSTALLER_FILES    a file that receives what its open descriptors lead to (the targets
//                              of /proc/self/fd/*), one per line
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/utf.h"
#include "platform/os/known_folders.h"
#include "platform/os/registry.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFolderSwitch = "/D=";
constexpr int kBadArguments = 64;

std::string env_or(const char* name, std::string fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : std::move(fallback);
}

void record_open_files(const fs::path& record) {
  std::vector<std::string> targets;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd", ignored)) {
    if (const fs::path target = fs::read_symlink(entry.path(), ignored); !target.empty())
      targets.push_back(target.string());
  }
  std::ofstream out(record);
  for (const std::string& target : targets)
    out << target << '\n';
}

void install(const fs::path& folder) {
  fs::create_directories(folder);
  const fs::path product = folder / "kesselgrint.exe";
  std::ofstream(product)
      << "#!/bin/sh\n"
         "# KesselGrint stand-in: records how it was started.\n"
         "{ pwd; printf '%s\\n' \"$@\"; } > launched.part && mv launched.part launched.txt\n";
  fs::permissions(product, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);

  std::string value = kg::utf8_to_utf16le(folder.string());
  value.append(2, '\0');
  (void)kg::os::set_registry_value(
      "Software\\KesselGrint\\KesselGrint", "", kg::os::kRegSz,
      {reinterpret_cast<const std::uint8_t*>(value.data()), value.size()});

  if (const std::optional<std::string> desktop = kg::os::desktop_folder()) {
    fs::create_directories(*desktop);
    std::ofstream(fs::path(*desktop) / "KesselGrint.lnk") << "KesselGrint shortcut\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv, argv + argc);
  if (const std::string files = env_or("KG_FAKE_INSTALLER_FILES", ""); !files.empty())
    record_open_files(files);
  if (const std::string log = env_or("KG_FAKE_INSTALLER_LOG", ""); !log.empty()) {
    std::ofstream out(log);
    for (const std::string& argument : arguments)
      out << argument << '\n';
  }
  if (arguments.size() != 3 || arguments[1] != "/S" || !arguments[2].starts_with(kFolderSwitch))
    return kBadArguments;
  if (env_or("KG_FAKE_INSTALLER_PRODUCT", "") != "none")
    install(arguments[2].substr(kFolderSwitch.size()));
  return std::atoi(env_or("KG_FAKE_INSTALLER_EXIT", "0").c_str());
}
