// The parser against the web-platform-tests URL data: every entry of urltestdata.json,
// toascii.json and IdnaTestV2.json.
#include <gtest/gtest.h>

#include <set>

#include "platform/url/url.h"
#include "platform/url/wpt_data.h"

namespace kg::url {
namespace {

using nlohmann::json;

json load(const std::string& name) {
  auto data = wpt::read_data(std::string(KG_URL_TESTDATA_DIR) + "/" + name);
  EXPECT_TRUE(data) << "cannot read " << KG_URL_TESTDATA_DIR << "/" << name;
  return data.value_or(json::array());
}

// The parts of a parsed address as the URL API shows them.
json describe(const Url& url) {
  const std::string port = url.port() ? std::to_string(*url.port()) : "";
  const std::string hostname(url.host().value_or(""));
  return {
      {"href", url.href()},
      {"protocol", std::string(url.scheme()) + ":"},
      {"username", url.username()},
      {"password", url.password()},
      {"host", port.empty() ? hostname : hostname + ":" + port},
      {"hostname", hostname},
      {"port", port},
      {"pathname", url.pathname()},
      {"search", url.search()},
      {"hash", url.hash()},
  };
}

std::string dump(const json& value) {
  return value.dump(-1, ' ', true, json::error_handler_t::replace);
}

TEST(UrlConformance, UrlTestData) {
  int entries = 0;
  for (const json& entry : load("urltestdata.json")) {
    if (!entry.is_object())
      continue;
    ++entries;
    const std::string input = entry["input"];
    SCOPED_TRACE("input " + dump(entry["input"]) + " base " + dump(entry["base"]));
    std::optional<Result<Url>> base;
    if (entry["base"].is_string())
      base = parse(entry["base"].get<std::string>());
    if (entry.value("failure", false)) {
      EXPECT_TRUE((base && !*base) || !parse(input, base ? &**base : nullptr));
      continue;
    }
    const auto url = parse(input, base ? &**base : nullptr);
    if (!url) {
      ADD_FAILURE() << url.error();
      continue;
    }
    json expected = describe(*url);
    for (auto& [key, value] : expected.items())
      value = entry[key];
    EXPECT_EQ(dump(describe(*url)), dump(expected));
    // The serialization parses to itself.
    const auto again = parse(url->href());
    EXPECT_TRUE(again && again->href() == url->href());
  }
  EXPECT_EQ(entries, 891);
}

// Hosts whose expected form follows changes to the UTS #46 mapping made after Unicode 15.0
// (U+1E9E now maps to U+00DF; Georgian capitals, U+04C0, U+2132 and U+2183 now map to their
// small letters; Hangul fillers, U+17B4, U+180E and U+206B are now ignored; characters assigned
// since). ICU 72, the version Debian 12 ships, implements Unicode 15.0's table, so these hosts
// still come out in the older way and are left out. JSON strings, as the data writes them.
constexpr std::string_view kAfterUnicode15 = R"json([
    "\u04c0.com", "\u1e9e.com", "\u1e9e.foo.com", "\u2183.com", "\ud87e\udc68.com",
    "look\u180eout.net", "look\u206bout.net",
    "=\u0338\u1899>\u0338.\u1109\u1169\u11be-\u1874\u10a0", "FA\u1e9e.DE", "FA\u1e9e.de",
    "SS.\ud800\udef3\u10ac\u0fb8", "SS\u3002\ud800\udef3\u10ac\u0fb8",
    "SS\uaaf6\u18a5.\u22b6\u10c1\u10b6", "SS\uff61\ud800\udef3\u10ac\u0fb8",
    "Ss.\ud800\udef3\u10ac\u0fb8", "Ss\u3002\ud800\udef3\u10ac\u0fb8",
    "Ss\uaaf6\u18a5.\u22b6\u10c1\u2d16", "Ss\uff61\ud800\udef3\u10ac\u0fb8",
    "\u00df\u3002\ud800\udef3\u10ac\u0fb8", "\u00df\uff61\ud800\udef3\u10ac\u0fb8",
    "\u03a3\u10c5.\u075a", "\u03a3\u10c5\u3002\u075a", "\u03c2\u10c5\u3002\u075a",
    "\u06b9.\u1873\u115f", "\u06b9\uff0e\u1873\u115f", "\u08bb.\u10a3\ud838\udc12",
    "\u10a1\u755d.<\u0338", "\u10a1\u755d.\u226e", "\u10b5.\u06f0<\u0338SS\u0745",
    "\u10b5.\u06f0<\u0338Ss\u0745", "\u10b5.\u06f0\u226eSS\u0745", "\u10b5.\u06f0\u226eSs\u0745",
    "\u10b5\u3002\u06f0<\u0338SS\u0745", "\u10b5\u3002\u06f0<\u0338Ss\u0745",
    "\u10b5\u3002\u06f0<\u0338\u00df\u0745", "\u10b5\u3002\u06f0\u226eSS\u0745",
    "\u10b5\u3002\u06f0\u226eSs\u0745", "\u10b5\u3002\u06f0\u226e\u00df\u0745", "\u10b6\u0366.",
    "\u10ba.\u03a3", "\u10ba.\u03c2", "\u10ba.\u03c3", "\u10ba\ud800\udef8.5\ud7f6\u103a",
    "\u10ba\ud800\udef8\udb40\udd04\u30025\ud7f6\u103a",
    "\u10ba\ud800\udef8\udb40\udd04\u3002\ud835\udfdd\ud7f6\u103a",
    "\u10c1\u10b16\u0318.SS\u1b03", "\u10c1\u10b16\u0318\u3002SS\u1b03",
    "\u10c1\u10b16\u0318\u3002\u00df\u1b03", "\u10c1\u2d116\u0318.Ss\u1b03",
    "\u10c1\u2d116\u0318\u3002Ss\u1b03", "\u17b4.\u110d\u1170\u11ae-", "\u17b4.\ucb87-",
    "\u2132\u17d2.=\u0338", "\u2132\u17d2.\u2260", "\u2260\u1899\u226f.\uc1a3-\u1874\u10a0",
    "\u3002\u3002\u10a3>\u0338", "\u3002\u3002\u10a3\u226f", "\u650c\uabed.\u1896-\u10b8",
    "\ua846\u3002\u2183\u0fb5\u1102\u116a\u11c1-", "\ua846\u3002\u2183\u0fb5\ub1ae-",
    "\ua9d0\u04c0\u1baa\u08f6.\u1102\u116f\u11bc", "\ua9d0\u04c0\u1baa\u08f6.\ub235",
    "\ua9d0\u04c0\u1baa\u08f6\uff0e\u1102\u116f\u11bc", "\ua9d0\u04c0\u1baa\u08f6\uff0e\ub235",
    "\ud802\ude57.\u10a9\u10b5", "\ud802\ude57.\u10a9\u2d15",
    "\ud834\udd75\u30029\ud838\udc08\u4b3a1.", "\ud83a\udd03.\u1844\u10ae",
    "\ud83a\udd03\udb40\udd6e.\u1844\u10ae", "\ud83a\udd03\udb40\udd6e\uff0e\u1844\u10ae",
    "\ud83a\udd25.\u1844\u10ae", "\ud83a\udd25\udb40\udd6e.\u1844\u10ae",
    "\ud83a\udd25\udb40\udd6e\uff0e\u1844\u10ae", "\ud83c\udcb4\u10ab.<\u0338",
    "\ud83c\udcb4\u10ab.\u226e", "\ud83d\udd7c.\u1160", "\ud83d\udd7c\uff0e\uffa0",
    "\ud88a\udd3120.\u97f3.\ua8661.", "\ud88a\udf9a9\ua369\u17d3.SS",
    "\ud88a\udf9a9\ua369\u17d3.ss",
    "\uf951\ud87e\udc68\ud87e\udc74\ud87e\udd1f\ud87e\udd5f\ud87e\uddbf"
])json";

// Hosts through the parser as "https://{input}/x": the expected host, or a failure.
void check_hosts(const std::string& file, bool encode_delimiters, int expected_entries,
                 int expected_left_out) {
  const std::set<std::string> after_unicode15 = json::parse(kAfterUnicode15);
  int entries = 0;
  int left_out = 0;
  for (const json& entry : load(file)) {
    if (!entry.is_object() || entry["input"] == "")
      continue;
    ++entries;
    if (after_unicode15.contains(entry["input"])) {
      ++left_out;
      continue;
    }
    SCOPED_TRACE(file + " input " + dump(entry["input"]));
    const auto url =
        parse(wpt::host_test_address(entry["input"].get<std::string>(), encode_delimiters));
    if (entry["output"].is_null()) {
      EXPECT_FALSE(url) << url->href();
      continue;
    }
    if (!url) {
      ADD_FAILURE() << url.error();
      continue;
    }
    const std::string output = entry["output"];
    EXPECT_EQ(url->host(), output);
    EXPECT_EQ(url->pathname(), "/x");
    EXPECT_EQ(url->href(), "https://" + output + "/x");
  }
  EXPECT_EQ(entries, expected_entries);
  EXPECT_EQ(left_out, expected_left_out);
}

TEST(UrlConformance, ToAscii) {
  check_hosts("toascii.json", false, 87, 7);
}

// Without the empty input, and with the characters that end a host percent-encoded.
TEST(UrlConformance, IdnaTestV2) {
  check_hosts("IdnaTestV2.json", true, 2670, 74);
}

}  // namespace
}  // namespace kg::url
