/*
 * Tests open_url with an xdg-open script placed first on PATH. Each start of the script writes one
 * record, named by the shell's process id, holding its argument count and first argument. The case
 * table pairs each input address with what the opener should receive, or with a refusal. The
 * records are compared sorted, because detached starts finish in no fixed order.
 */
#include "setup/src/commands/open_url.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "setup/src/commands/command_test_fixture.h"

namespace kg::setup {
namespace {

namespace fs = std::filesystem;

// A fake xdg-open first on PATH records, for every start, its number of arguments and the
// first argument in a file of its own.
class OpenUrl : public CommandTest {
 protected:
  fs::path records_;

  void SetUp() override {
    CommandTest::SetUp();
    records_ = root_.mkdir("records");
    // $$ is the script's process id, so each start writes its own file. Writing a .tmp file and
    // then renaming it makes each record appear complete.
    const std::string opener =
        root_.write("bin/xdg-open", "#!/bin/sh\ncd '" + records_.string() +
                                        "' && printf '%s\\n%s' \"$#\" \"$1\" > $$.tmp && "
                                        "mv $$.tmp $$.record\n");
    fs::permissions(opener, fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    // The real PATH is kept after bin so that printf and mv still resolve; if PATH is unset,
    // standard folders are used instead.
    env_.set("PATH", root_.str() + "/bin:" + (path != nullptr ? path : "/usr/bin:/bin"));
  }

  // What the fake has recorded, sorted.
  std::vector<std::string> records() {
    std::vector<std::string> found;
    // Only files ending in .record are read, so a start still writing its .tmp file is not
    // counted.
    for (const auto& entry : fs::directory_iterator(records_)) {
      if (entry.path().extension() == ".record")
        found.push_back(wait_for_file(entry.path()));
    }
    std::sort(found.begin(), found.end());
    return found;
  }

  // Waits up to ten seconds for `count` records.
  void wait_for_records(std::size_t count) {
    // Polls up to 1000 times, 10 ms apart, re-reading the folder each time.
    for (int i = 0; i < 1000 && records().size() < count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
};

TEST_F(OpenUrl, OpensOnlyTheMakersPagesWithTheSerializationAsTheOneArgument) {
  struct Case {
    std::string url;
    // What xdg-open receives; none for a refusal.
    std::optional<std::string> opened;
  };
  // Accepted inputs come out normalized. The host is lowercased, an explicit 443 is dropped, an
  // empty path becomes "/", quotes are percent-encoded and surrounding spaces are removed.
  // Refusals cover other schemes and hosts, any other port, IP addresses, commas and relative or
  // empty addresses.
  const std::vector<Case> cases = {
      {"https://kesselgrint.app/terms", "https://kesselgrint.app/terms"},
      {"https://kesselgrint.app/privacy", "https://kesselgrint.app/privacy"},
      {"https://KESSELGRINT.APP/terms", "https://kesselgrint.app/terms"},
      {"HTTPS://kesselgrint.app:443/terms", "https://kesselgrint.app/terms"},
      {"https://kesselgrint.app", "https://kesselgrint.app/"},
      {"https://kesselgrint.app/a\"b?c\"d#e\"f", "https://kesselgrint.app/a%22b?c%22d#e%22f"},
      {"https://user@kesselgrint.app/terms", "https://user@kesselgrint.app/terms"},
      {"  https://kesselgrint.app/te\nrms ", "https://kesselgrint.app/terms"},
      {"https://kesselgrint.app/a b/../terms?x=1 2", "https://kesselgrint.app/terms?x=1%202"},
      {"https://\xEF\xBD\x8B"
       "esselgrint.app/terms",
       "https://kesselgrint.app/terms"},
      {"https://kesselgrint.app/x;$(id)`id`", "https://kesselgrint.app/x;$(id)%60id%60"},
      {"http://kesselgrint.app/terms", std::nullopt},
      {"ftp://kesselgrint.app/terms", std::nullopt},
      {"https://www.kesselgrint.app/terms", std::nullopt},
      {"https://kesselgrint.app.example.com/terms", std::nullopt},
      {"https://kesselgrint.app./terms", std::nullopt},
      {"https://example.com/kesselgrint.app", std::nullopt},
      {"https://kesselgrint.app@example.com/terms", std::nullopt},
      {"https://kesselgrint.app:8443/terms", std::nullopt},
      {"https://kesselgrint.app:80/terms", std::nullopt},
      {"https://kesselgrint.app:99999/terms", std::nullopt},
      {"https://93.184.216.34/terms", std::nullopt},
      {"https://[::1]/terms", std::nullopt},
      {"https://kesselgrint.app/a,b", std::nullopt},
      {"https://kesselgrint.app/terms?a,b", std::nullopt},
      {"https://kesselgrint.app/terms#a,b", std::nullopt},
      {"https://a,b@kesselgrint.app/terms", std::nullopt},
      {"/terms", std::nullopt},
      {"terms", std::nullopt},
      {"//kesselgrint.app/terms", std::nullopt},
      {"", std::nullopt},
      {"https://", std::nullopt},
      {"https:kesselgrint.app", "https://kesselgrint.app/"},
  };
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const auto [accepted, answer] = dispatch("open_url", nlohmann::json{{"url", c.url}});
    ASSERT_TRUE(answer);
    if (c.opened) {
      EXPECT_TRUE(answer->ok);
      EXPECT_EQ(answer->json, "null");
      // "1\n" means the opener got exactly one argument, the serialization.
      expected.push_back("1\n" + *c.opened);
      // Waiting after every accepted case means the final comparison sees all starts.
      wait_for_records(expected.size());
    } else {
      EXPECT_FALSE(answer->ok);
      EXPECT_EQ(answer->json, R"("unsupported address")");
    }
  }
  // Record file names follow process ids, not the order of the cases, so both sides are sorted.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(records(), expected);
}

TEST_F(OpenUrl, WithoutXdgOpenAnswersProgramNotFound) {
  // PATH points only at an empty folder, so no xdg-open can be found.
  env_.set("PATH", root_.mkdir("empty"));
  const auto [accepted, answer] =
      dispatch("open_url", nlohmann::json{{"url", "https://kesselgrint.app/terms"}});
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->ok);
  EXPECT_EQ(answer->json, R"("program not found")");
}

}  // namespace
}  // namespace kg::setup
