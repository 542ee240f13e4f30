/*
 * Drives check_page_call through its outcomes with a shell whose page protocol is "kgsetup" and
 * whose plugins are "event" and "window". Helpers build compiled globs, local grant entries and
 * default facts, and acl() gives the refusal text the check produces for a name the grant does not
 * admit.
 */
#include "platform/shell/policy/page_call_check.h"

#include <gtest/gtest.h>

namespace kg::shell {
namespace {

constexpr std::string_view kKey = "0123456789abcdefghij";

// Only for patterns the tests know to compile.
GlobPattern glob(std::string_view text) {
  return std::move(GlobPattern::compile(text)).value();
}

// A local entry matching the window label `window`, and also the web view label `webview` when one
// is given; it carries no scope.
GrantEntry local_entry(std::string_view window, std::string_view webview = {}) {
  GrantEntry entry{LocalOrigin{}, {glob(window)}, {}, std::nullopt};
  if (!webview.empty())
    entry.webview_patterns.push_back(glob(webview));
  return entry;
}

// Without `app_page` the application page equals the page protocol's own address, as in a built
// program.
ShellFacts shell_facts(std::optional<PageAddress> app_page = std::nullopt) {
  return ShellFacts{std::string(kKey),
                    local_pages_for_protocol("kgsetup", std::move(app_page)),
                    {"event", "window"}};
}

// The grant comes first while the key and facts default, so most tests pass only a name and an
// origin.
CallRoute check(const PageGrant& grant, std::string_view name, CallOrigin origin,
                std::string_view key = kKey, const ShellFacts& facts = shell_facts()) {
  return check_page_call(grant, facts, origin, key, name);
}

const CallOrigin kSetupPage{"kgsetup://localhost/setup.html", "setup", "setup"};

CallRoute acl(std::string_view name) {
  return Refuse{"Command " + std::string(name) + " not allowed by ACL"};
}

// With an empty grant, a plain name reaches the dispatcher exactly when the page is local, so the
// route reveals locality.
TEST(PageCallCheck, TellsLocalPagesFromRemoteOnes) {
  PageGrant grant;
  const ShellFacts release = shell_facts();
  const ShellFacts development = shell_facts(PageAddress{"http", "localhost", 1420});
  struct Case {
    const char* address;
    bool local_in_release;
    bool local_in_development;
  };
  // The page protocol ignores the port and the scheme's letter case; "kgsetup.localhost" is local
  // because "kgsetup" is the registered protocol name; the development server counts only with its
  // own scheme, host and port; hosts merely containing "localhost" do not count.
  const Case cases[] = {
      {"kgsetup://localhost/setup.html", true, true},
      {"kgsetup://localhost:9/setup.html", true, true},
      {"KGSETUP://localhost/", true, true},
      {"kgsetup://kgsetup.localhost/setup.html", true, true},
      {"kgsetup://other.localhost/", false, false},
      {"kgsetup://localhost.evil/", false, false},
      {"http://kgsetup.localhost/", false, false},
      {"http://localhost:1420/", false, true},
      {"http://LOCALHOST:1420/index.html", false, true},
      {"http://localhost:1421/", false, false},
      {"https://localhost:1420/", false, false},
      {"https://kesselgrint.app/", false, false},
      {"about:blank", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    const CallOrigin origin{c.address, "setup", "setup"};
    EXPECT_EQ(check(grant, "info", origin, kKey, release),
              c.local_in_release ? CallRoute(ToDispatcher{}) : acl("info"))
        << c.address;
    EXPECT_EQ(check(grant, "info", origin, kKey, development),
              c.local_in_development ? CallRoute(ToDispatcher{}) : acl("info"))
        << c.address;
  }
}

TEST(PageCallCheck, DropsCallsWithAnotherInvokeKey) {
  PageGrant grant;
  grant.allowed["shell:window/close"].push_back(local_entry("setup"));
  // An empty key, one differing only in the last letter's case, and one with a trailing space all
  // drop, even for a remote page and an ungranted operation.
  for (std::string_view key : {std::string_view(), std::string_view("0123456789abcdefghiJ"),
                               std::string_view("0123456789abcdefghij ")}) {
    EXPECT_EQ(check(grant, "info", kSetupPage, key), CallRoute(DropCall{}));
    EXPECT_EQ(check(grant, "shell:window/close", kSetupPage, key), CallRoute(DropCall{}));
    EXPECT_EQ(check(grant, "shell:dialog/open", {"https://x.example/", "a", "a"}, key),
              CallRoute(DropCall{}));
  }
}

TEST(PageCallCheck, ResolvesByOriginAndLabels) {
  PageGrant grant;
  grant.allowed["shell:window/close"].push_back(local_entry("setup"));
  grant.allowed["shell:window/minimize"].push_back(local_entry("main", "setup-view"));
  grant.allowed["shell:window/title"].push_back(
      {RemoteOrigin{glob("https://kesselgrint.app/*")}, {glob("*")}, {}, std::nullopt});
  grant.allowed["shell:window/center"].push_back(local_entry("other"));
  grant.allowed["shell:window/center"].push_back(local_entry("set*"));

  // other_window has window label "setup2" and web view label "setup-view", so it can only match
  // entries through the web view.
  const CallOrigin maker_page{"https://kesselgrint.app/help", "setup", "setup"};
  const CallOrigin other_window{"kgsetup://localhost/setup.html", "setup2", "setup-view"};
  EXPECT_EQ(check(grant, "shell:window/close", kSetupPage), CallRoute(ToPlugin{"window", "close"}));
  EXPECT_EQ(check(grant, "shell:window/close", other_window), acl("shell:window/close"));
  EXPECT_EQ(check(grant, "shell:window/close", maker_page), acl("shell:window/close"));
  // The web view's label is enough when the window's does not match.
  EXPECT_EQ(check(grant, "shell:window/minimize", other_window),
            CallRoute(ToPlugin{"window", "minimize"}));
  EXPECT_EQ(check(grant, "shell:window/minimize", kSetupPage), acl("shell:window/minimize"));
  // A remote entry admits matching remote pages only.
  EXPECT_EQ(check(grant, "shell:window/title", maker_page), CallRoute(ToPlugin{"window", "title"}));
  EXPECT_EQ(check(grant, "shell:window/title", kSetupPage), acl("shell:window/title"));
  // The remote pattern needs the exact host followed by "/", so a host that merely begins the same
  // way fails.
  EXPECT_EQ(check(grant, "shell:window/title", {"https://kesselgrint.app.evil/", "setup", "setup"}),
            acl("shell:window/title"));
  // Any one entry of a key is enough.
  EXPECT_EQ(check(grant, "shell:window/center", kSetupPage),
            CallRoute(ToPlugin{"window", "center"}));
}

TEST(PageCallCheck, RefusingEntriesWinWhenTheyApplyToTheOrigin) {
  PageGrant grant;
  grant.allowed["shell:window/close"].push_back(local_entry("setup"));
  grant.allowed["shell:window/hide"].push_back(local_entry("setup"));
  // A denying entry ignores labels: "nothing-matches-this" still refuses because its origin is
  // local.
  grant.denied["shell:window/close"].push_back(local_entry("nothing-matches-this"));
  // This denying entry is remote, so it does not apply to the local setup page and the allowing
  // entry stands.
  grant.denied["shell:window/hide"].push_back(
      {RemoteOrigin{glob("*")}, {glob("setup")}, {}, std::nullopt});
  EXPECT_EQ(check(grant, "shell:window/close", kSetupPage), acl("shell:window/close"));
  EXPECT_EQ(check(grant, "shell:window/hide", kSetupPage), CallRoute(ToPlugin{"window", "hide"}));
}

TEST(PageCallCheck, RoutesPlainNamesToTheDispatcher) {
  PageGrant grant;
  grant.denied["info"].push_back(local_entry("*"));
  const CallOrigin remote{"https://kesselgrint.app/", "setup", "setup"};
  // From a local page the program's own commands pass whatever the tables hold.
  EXPECT_EQ(check(grant, "info", kSetupPage), CallRoute(ToDispatcher{}));
  EXPECT_EQ(check(grant, "no_such_command", kSetupPage), CallRoute(ToDispatcher{}));
  EXPECT_EQ(check(grant, "", kSetupPage), CallRoute(ToDispatcher{}));
  // From a remote page a plain name needs an allowing entry, like any operation key.
  EXPECT_EQ(check(grant, "install", remote), acl("install"));

  grant.allowed["launch"].push_back({RemoteOrigin{glob("https://*")}, {glob("*")}, {}, {}});
  EXPECT_EQ(check(grant, "launch", remote), CallRoute(ToDispatcher{}));

  // With gate_own_commands set, local pages also need an allowing entry for plain names: "info"
  // has only a denying entry and is refused, while "launch" is now granted locally.
  grant.gate_own_commands = true;
  grant.allowed["launch"].push_back(local_entry("setup"));
  EXPECT_EQ(check(grant, "info", kSetupPage), acl("info"));
  EXPECT_EQ(check(grant, "launch", kSetupPage), CallRoute(ToDispatcher{}));
}

TEST(PageCallCheck, NamesAMissingPluginAndSplitsAtTheFirstSeparator) {
  PageGrant grant;
  grant.allowed["shell:tray/new"].push_back(local_entry("setup"));
  grant.allowed["shell:event/a/b"].push_back(local_entry("setup"));
  grant.allowed["shell:window"].push_back(local_entry("setup"));
  // The grant admits "shell:tray/new", but no "tray" plugin is registered, so the refusal names
  // the plugin.
  EXPECT_EQ(check(grant, "shell:tray/new", kSetupPage), CallRoute(Refuse{"plugin tray not found"}));
  EXPECT_EQ(check(grant, "shell:event/a/b", kSetupPage), CallRoute(ToPlugin{"event", "a/b"}));
  EXPECT_EQ(check(grant, "shell:window", kSetupPage), CallRoute(ToPlugin{"window", ""}));
  EXPECT_EQ(command_not_found("frobnicate"), "Command frobnicate not found");
}

}  // namespace
}  // namespace kg::shell
