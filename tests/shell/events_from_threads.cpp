// Events sent from many threads at once all reach the page's listener, each exactly once and
// those of one thread in the order sent, however the shell gathers them on the way. The
// shell opens the test page's "index.html", which listens and reports what it received; the
// program's exit code is the verdict (0 when every event arrived once).
#include <cstdio>
#include <set>
#include <thread>
#include <vector>

#include "platform/shell/app.h"
#include "platform/shell/assets/asset_provider.h"
#include "setup/config/page_files/asset_table.h"

namespace {

constexpr int kThreads = 8;
constexpr int kEventsPerThread = 50;

bool handle(kg::shell::PageCall call) {
  kg::shell::Application& app = *call.app;
  if (call.command == "ready") {
    for (int t = 0; t < kThreads; ++t) {
      std::thread([&app, t] {
        for (int i = 0; i < kEventsPerThread; ++i)
          app.emit("native-ping", std::to_string(t * kEventsPerThread + i));
      }).detach();
    }
    std::move(call.resolver).resolve(std::to_string(kThreads * kEventsPerThread));
    return true;
  }
  if (call.command == "report") {
    const auto& received = std::get<nlohmann::json>(call.payload)["received"];
    std::set<int> distinct;
    std::vector<int> last_of_thread(kThreads, -1);
    bool in_order = true;
    for (const auto& value : received) {
      const int number = value.get<int>();
      distinct.insert(number);
      int& last = last_of_thread[number / kEventsPerThread % kThreads];
      in_order = in_order && number > last;
      last = number;
    }
    const bool all_once =
        received.size() == distinct.size() && distinct.size() == kThreads * kEventsPerThread &&
        *distinct.begin() == 0 && *distinct.rbegin() == kThreads * kEventsPerThread - 1;
    std::printf("%zu events received, %zu distinct, %s\n", received.size(), distinct.size(),
                in_order ? "each thread's in order" : "out of order");
    app.request_exit(all_once && in_order ? 0 : 1);
    std::move(call.resolver).resolve("null");
    return true;
  }
  return false;
}

}  // namespace

int main() {
  using namespace kg;
  shell::AppContext context;
  context.page_files = std::make_shared<const shell::AssetProvider>(setup::asset_table());
  // The page may subscribe to events from the window "events".
  shell::GrantEntry listen{shell::LocalOrigin{}, {*shell::GlobPattern::compile("events")}, {}, {}};
  context.grant.allowed["shell:event/listen"].push_back(std::move(listen));
  shell::AppBuilder builder;
  builder.invoke_handler(handle);
  builder.setup([](shell::App& app) {
    return shell::WindowBuilder(app, "events", "index.html").title("events").build();
  });
  std::fprintf(stderr, "%s\n", std::move(builder).run(std::move(context)).c_str());
  return 1;
}
