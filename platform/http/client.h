// An HTTPS client over libcurl. One client serves a series of requests, one at a time, and keeps
// its connections open between them. Every call blocks the calling thread while the network is
// waited for: call it from the runtime's blocking pool.
//
// Redirects are followed to https addresses only; one to any other scheme fails as a redirect
// error. Certificates are checked against the system's trust store; the proxy is taken from the
// environment (http_proxy, https_proxy, all_proxy, no_proxy) as other Linux programs do; no
// content coding is asked for, so the body arrives as the server sends it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/result.h"
#include "platform/http/http_error.h"

namespace kg::http {

struct Header {
  std::string name;
  std::string value;
};

struct ClientSettings {
  // Sent with every request.
  std::vector<Header> default_headers;
  // Per request, from sending until the whole body has arrived, across every redirect.
  std::chrono::milliseconds deadline{120'000};
  // Redirects followed per request; one more fails with a redirect error.
  long max_redirects = 10;

  // For tests only; the program leaves both empty. Requests for HOST:PORT go to another place
  // ("HOST:PORT:CONNECT-HOST:CONNECT-PORT", empty parts match any), and server certificates
  // are checked against this CA file instead of the system's trust store.
  std::vector<std::string> connect_to;
  std::string ca_file;
};

// What a response says of its body's length: an exact length comes only from a Content-Length.
struct SizeHint {
  std::uint64_t lower = 0;
  std::optional<std::uint64_t> upper;
};

struct Transfer;
class Response;

class Client {
 public:
  static Result<Client, Error> build(const ClientSettings& settings);

  Client(Client&&) noexcept;
  Client& operator=(Client&&) noexcept;
  ~Client();

  // Sends a GET and waits for the final response head (redirects followed). The address is
  // parsed and serialized as a web address first; one that does not parse is a builder error.
  // A response that is still open ends when the next request starts. The client must outlive
  // the response.
  Result<Response, Error> get(std::string_view url);

 private:
  explicit Client(std::unique_ptr<Transfer> transfer);
  std::unique_ptr<Transfer> transfer_;
};

class Response {
 public:
  int status() const { return status_; }
  // The address finally answered, after redirects, as printable_address writes it.
  const std::string& url() const { return url_; }
  SizeHint size_hint() const { return size_hint_; }

  // A status of 400 to 599 as an error.
  Result<void, Error> error_for_status() const;

  // Hands every block of the body to `on_block` as it arrives, until the body ends. When
  // `on_block` returns false the transfer is abandoned and the call returns at once, without an
  // error. A failed body, or the deadline passing, gives a decode error without address.
  Result<void, Error> read_body(const std::function<bool(std::span<const std::uint8_t>)>& on_block);

  // Reads the whole body and parses it as one JSON document. A failed body, one longer than
  // `max_size` bytes (the transfer is abandoned there) and a text that is no JSON (one that
  // begins with a byte-order mark or holds a NUL included) each give a decode error with the
  // response's address.
  Result<nlohmann::json, Error> json(std::size_t max_size);

 private:
  friend class Client;
  Response(Transfer& transfer, int status, std::string url, SizeHint size_hint)
      : transfer_(&transfer), status_(status), url_(std::move(url)), size_hint_(size_hint) {}
  Transfer* transfer_;
  int status_;
  std::string url_;
  SizeHint size_hint_;
};

}  // namespace kg::http
