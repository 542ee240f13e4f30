// The environment of an install under test: the user's folders in a temporary home, no proxy,
// and the fake installer's settings at their defaults with its log in the home.
#pragma once

#include "tests/support/temp_dir.h"

namespace kg::testing {

inline void use_install_home(ScopedEnv& env, const TempDir& home) {
  env.set("HOME", home.str())
      .set("XDG_CONFIG_HOME", home.mkdir("config"))
      .set("TMPDIR", home.mkdir("tmp"))
      .set("XDG_RUNTIME_DIR", home.mkdir("run"))
      .set("no_proxy", "*")
      .set("NO_PROXY", std::nullopt)
      .set("KG_FAKE_INSTALLER_LOG", (home.path() / "installer-arguments").string())
      .set("KG_FAKE_INSTALLER_EXIT", std::nullopt)
      .set("KG_FAKE_INSTALLER_PRODUCT", std::nullopt)
      .set("KG_FAKE_INSTALLER_FILES", std::nullopt);
}

}  // namespace kg::testing
