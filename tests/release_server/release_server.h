// The release server of release_server.py, started for one test over a folder of files, with a
// fresh test CA made by make_test_ca.sh; stopped when the object goes.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kg::testing {

class ReleaseServer {
 public:
  // Serves the files under `root`; `work` holds the CA, the server's certificate and its log.
  ReleaseServer(const std::filesystem::path& root, const std::filesystem::path& work);
  ~ReleaseServer();
  ReleaseServer(const ReleaseServer&) = delete;
  ReleaseServer& operator=(const ReleaseServer&) = delete;

  int port() const { return port_; }
  // The CA that signed the server's certificate.
  std::string ca_file() const { return (work_ / "ca.pem").string(); }
  // A connect-to rule that sends every host and port to this server.
  std::string route_everything_here() const;
  // The requests served so far, oldest first: {"path", "peer" (the client's port), "headers"}.
  std::vector<nlohmann::json> requests() const;
  // Lets the bodies held halfway under /gated/ finish, those held now and all later ones.
  void open_gate() const;

 private:
  std::filesystem::path gate_file() const { return work_ / "gate"; }
  std::filesystem::path work_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace kg::testing
