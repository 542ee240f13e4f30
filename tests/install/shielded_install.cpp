// One install in a process of its own that shuts other processes of the user out first, as the
// program does, for tests that attack a running install from another process of the same user.
// It prints each progress event's payload on a line of its own as the install sends it, and at
// the end "answer: " followed by the install's answer ("null" or the error text).
//
//   shielded_install <connect-to rule> <CA file> <install folder> [--unshielded]
//
// --unshielded leaves the shield out: the control case of such a test. The user's folders and
// the fake installer's log come from the environment, as for the install command's own tests.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/os/process_shield.h"
#include "setup/src/install/install_command.h"
#include "tests/support/fake_application.h"

namespace {

class PrintingApplication : public kg::testing::FakeApplication {
 public:
  void emit(std::string_view event, std::string payload_json) override {
    std::printf("%s\n", payload_json.c_str());
    std::fflush(stdout);
    FakeApplication::emit(event, std::move(payload_json));
  }
};

}  // namespace

int main(int argc, char** argv) {
  const bool shielded = argc == 4;
  if (argc != 4 && !(argc == 5 && std::string_view(argv[4]) == "--unshielded")) {
    std::fprintf(stderr, "usage: %s <connect-to rule> <CA file> <install folder> [--unshielded]\n",
                 argv[0]);
    return 2;
  }
  if (shielded) {
    if (const kg::Status shield = kg::os::shield_process(); !shield) {
      std::fprintf(stderr, "no shield: %s\n", shield.error().c_str());
      return 1;
    }
  }
  kg::setup::InstallSettings settings = kg::setup::default_install_settings();
  settings.http.connect_to = {argv[1]};
  settings.http.ca_file = argv[2];
  settings.run.running_product = "kgp-" + std::to_string(::getpid());

  PrintingApplication app;
  kg::testing::CallProbe probe;
  app.runtime().spawn(kg::setup::install_task(
      probe.make(app, "install", nlohmann::json{{"path", argv[3]}, {"desktop", false}}),
      std::move(settings)));
  std::optional<kg::shell::Answer> answer;
  while (!answer)
    answer = probe.wait();
  const std::string text =
      answer->ok ? answer->json : nlohmann::json::parse(answer->json).get<std::string>();
  std::printf("answer: %s\n", text.c_str());
  std::fflush(stdout);
  return 0;
}
