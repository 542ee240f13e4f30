// Parses and serializes the web-platform-tests URL inputs over and over and prints parses per
// second, one JSON line per input set. url_bench.mjs does the same with Node's URL class.
// Usage: url_bench DATA_FOLDER
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/url/url.h"
#include "platform/url/wpt_data.h"

namespace {

using kg::url::wpt::host_test_address;
using kg::url::wpt::read_data;

struct Case {
  std::string input;
  std::optional<std::string> base;
};

struct InputSet {
  std::string name;
  std::vector<Case> cases;
};

std::optional<std::vector<InputSet>> load_sets(const std::string& folder) {
  std::vector<InputSet> sets;
  const auto tests = read_data(folder + "/urltestdata.json");
  const auto toascii = read_data(folder + "/toascii.json");
  const auto idna = read_data(folder + "/IdnaTestV2.json");
  if (!tests || !toascii || !idna)
    return std::nullopt;
  InputSet addresses{"urltestdata", {}};
  for (const auto& entry : *tests) {
    if (!entry.is_object())
      continue;
    Case c{entry["input"], std::nullopt};
    if (entry["base"].is_string())
      c.base = entry["base"];
    addresses.cases.push_back(std::move(c));
  }
  sets.push_back(std::move(addresses));
  for (const auto& [name, data, encode] :
       {std::tuple{"toascii", &*toascii, false}, std::tuple{"IdnaTestV2", &*idna, true}}) {
    InputSet hosts{name, {}};
    for (const auto& entry : *data) {
      if (entry.is_object() && entry["input"] != "")
        hosts.cases.push_back({host_test_address(entry["input"].get<std::string>(), encode), {}});
    }
    sets.push_back(std::move(hosts));
  }
  return sets;
}

// One parse of the case (its base parsed first, as Node does with a base given as text) and its
// serialization; returns the serialization's length so that nothing is optimized away.
std::size_t run_case(const Case& c) {
  if (c.base) {
    const auto base = kg::url::parse(*c.base);
    if (!base)
      return 0;
    const auto url = kg::url::parse(c.input, &*base);
    return url ? url->href().size() : 0;
  }
  const auto url = kg::url::parse(c.input);
  return url ? url->href().size() : 0;
}

double parses_per_second(const std::vector<Case>& cases) {
  using Clock = std::chrono::steady_clock;
  std::size_t sink = 0;
  for (const Case& c : cases)
    sink += run_case(c);
  std::size_t parses = 0;
  const auto start = Clock::now();
  auto elapsed = Clock::duration::zero();
  while (elapsed < std::chrono::seconds(1)) {
    for (const Case& c : cases)
      sink += run_case(c);
    parses += cases.size();
    elapsed = Clock::now() - start;
  }
  std::fprintf(stderr, "%s", sink == 0 ? " " : "");
  return static_cast<double>(parses) / std::chrono::duration<double>(elapsed).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: url_bench DATA_FOLDER\n");
    return 2;
  }
  const auto sets = load_sets(argv[1]);
  if (!sets) {
    std::fprintf(stderr, "cannot read the URL data in %s\n", argv[1]);
    return 1;
  }
  std::vector<Case> all;
  for (const InputSet& set : *sets) {
    std::printf("{\"set\":\"%s\",\"inputs\":%zu,\"parses_per_second\":%.0f}\n", set.name.c_str(),
                set.cases.size(), parses_per_second(set.cases));
    all.insert(all.end(), set.cases.begin(), set.cases.end());
  }
  std::printf("{\"set\":\"all\",\"inputs\":%zu,\"parses_per_second\":%.0f}\n", all.size(),
              parses_per_second(all));
  return 0;
}
