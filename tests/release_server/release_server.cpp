/*
 * Runs release_server.py under python3 for one test and stops it with SIGTERM when the object is
 * destroyed. The constructor first runs make_test_ca.sh into the work folder. It then spawns the
 * server with its stdout on a pipe and takes the port from the first "port N" it prints.
 * requests() reads the server's log, one JSON object per line, and open_gate() creates the gate
 * file the server was given. On any failure the constructor records a test failure and returns
 * early; when no server was started, pid_ stays at -1 and the destructor kills nothing.
 */
#include "tests/release_server/release_server.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

extern char** environ;

namespace kg::testing {
namespace {

const std::filesystem::path kFixtureDir = KG_RELEASE_SERVER_DIR;

}  // namespace

ReleaseServer::ReleaseServer(const std::filesystem::path& root, const std::filesystem::path& work)
    : work_(work) {
  const std::string make_ca =
      "bash '" + (kFixtureDir / "make_test_ca.sh").string() + "' '" + work_.string() + "'";
  if (std::system(make_ca.c_str()) != 0) {
    ADD_FAILURE() << "the test CA could not be made";
    return;
  }
  // The child's stdout becomes the write end. The read end is closed in the child, so once the
  // parent closes its own write end, only the server holds one.
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) {
    ADD_FAILURE() << "no pipe";
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  std::vector<std::string> arguments = {
      "python3", (kFixtureDir / "release_server.py").string(),
      "--root",  root.string(),
      "--cert",  (work_ / "server.pem").string(),
      "--key",   (work_ / "server.key").string(),
      "--log",   (work_ / "requests.log").string(),
      "--gate",  gate_file().string(),
  };
  std::vector<char*> argv;
  for (std::string& argument : arguments)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  // posix_spawnp looks python3 up on PATH and returns an error number instead of setting errno.
  const int error = ::posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_ends[1]);
  if (error != 0) {
    ::close(pipe_ends[0]);
    pid_ = -1;
    ADD_FAILURE() << "python3 could not be started";
    return;
  }
  FILE* out = ::fdopen(pipe_ends[0], "r");
  // This blocks until the server prints its first line; a server that dies first closes the pipe,
  // fscanf fails and the test is marked failed.
  if (std::fscanf(out, "port %d", &port_) != 1)
    ADD_FAILURE() << "the release server did not start";
  std::fclose(out);
}

ReleaseServer::~ReleaseServer() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

std::string ReleaseServer::route_everything_here() const {
  return "::127.0.0.1:" + std::to_string(port_);
}

void ReleaseServer::open_gate() const {
  // The file's existence is the signal, so it is created empty; a second call only truncates it
  // again.
  std::ofstream(gate_file()).flush();
}

std::vector<nlohmann::json> ReleaseServer::requests() const {
  std::vector<nlohmann::json> entries;
  std::ifstream log(work_ / "requests.log");
  std::string line;
  while (std::getline(log, line))
    entries.push_back(nlohmann::json::parse(line));
  return entries;
}

}  // namespace kg::testing
