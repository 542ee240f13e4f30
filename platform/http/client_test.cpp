/*
 * Tests the HTTP client against a local release server: connect_to sends every host's requests to
 * it, and its CA file makes its certificate trusted. The fixture writes the served files into a
 * temporary root, keeps the machine's proxy settings out, and offers helpers to build clients and
 * collect bodies. The cases cover sent headers and connection reuse, size hints, error texts,
 * redirect limits and schemes, UTF-8 repair of server bytes, sending failures, broken or late
 * bodies, JSON bounds, and a reader that stops a body early.
 */
#include "platform/http/client.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/release_server/release_server.h"
#include "tests/support/temp_dir.h"

namespace kg::http {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Fixed bytes that vary with position, so a missing, doubled or reordered block changes the body:
// index 1 gives 7919 >> 3 = 989, stored as 989 mod 256 = 221.
Bytes pattern_bytes(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<std::uint8_t>((i * 7919) >> 3);
  return bytes;
}

class HttpClient : public ::testing::Test {
 protected:
  HttpClient() {
    // no_proxy set to * keeps every request off a proxy; NO_PROXY is given no value.
    env_.set("no_proxy", "*").set("NO_PROXY", std::nullopt);
    // Large enough for a body to arrive in several blocks, which the chunked case checks.
    const Bytes payload = pattern_bytes(300'000);
    std::filesystem::create_directories(root_.path() / "files");
    std::ofstream(root_.path() / "files" / "payload.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(payload.data()), payload.size());
    std::ofstream(root_.path() / "files" / "page.html") << "<!doctype html><p>hello</p>";
    std::ofstream(root_.path() / "files" / "data.json") << R"({"answer":[42]})";
    // Valid JSON behind a UTF-8 byte-order mark, which json() must reject.
    std::ofstream(root_.path() / "files" / "marked.json") << "\xEF\xBB\xBF"
                                                          << R"({"answer":[42]})";
    // Valid JSON followed by a NUL and more text.
    std::ofstream(root_.path() / "files" / "nul.json")
        << R"({"answer":[42]})" << '\0' << "<!doctype html><p>hello</p>";
  }

  ClientSettings settings() const {
    return {.default_headers = {{"Accept", "*/*"}, {"User-Agent", "KesselGrintSetup/1.0.0"}},
            .connect_to = {server_.route_everything_here()},
            .ca_file = server_.ca_file()};
  }

  Client client(const ClientSettings& settings) {
    auto built = Client::build(settings);
    // A failed build fails the test; the dereference below would then throw
    // std::bad_variant_access.
    EXPECT_TRUE(built);
    return std::move(*built);
  }

  // The whole body, or the error's text.
  static Result<Bytes> body_of(Response& response, std::vector<std::size_t>* blocks = nullptr) {
    Bytes body;
    auto append = [&](std::span<const std::uint8_t> block) {
      body.insert(body.end(), block.begin(), block.end());
      if (blocks != nullptr)
        blocks->push_back(block.size());
      return true;
    };
    // Returns the error's text rather than the Error, so a check can compare it with a string.
    if (auto read = response.read_body(append); !read)
      return fail(read.error().text());
    return body;
  }

  // Requests never take a proxy from this machine's environment unless a test sets one.
  testing::ScopedEnv env_;
  // Holds the served files; the constructor body writes them after every member exists but before
  // any request.
  testing::TempDir root_;
  testing::TempDir work_;
  // Declared after both directories, so it is built after them and destroyed before them.
  testing::ReleaseServer server_{root_.path() / "files", work_.path()};
};

TEST_F(HttpClient, SendsItsHeadersAsksForNoCodingAndReusesTheConnection) {
  Client http = client(settings());
  // Two requests on one client, so the server records a peer for each to compare.
  for (const char* path : {"/data.json", "/payload.bin"}) {
    auto response = http.get(std::string("https://kesselgrint.app") + path);
    ASSERT_TRUE(response) << response.error().text();
    EXPECT_EQ(response->status(), 200);
    // Each body is read to its end before the next get().
    ASSERT_TRUE(body_of(*response));
  }
  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 2u);
  for (const auto& request : requests) {
    EXPECT_EQ(request["headers"]["user-agent"], "KesselGrintSetup/1.0.0");
    EXPECT_EQ(request["headers"]["accept"], "*/*");
    // No Accept-Encoding is sent, so the body arrives as the server stores it.
    EXPECT_FALSE(request["headers"].contains("accept-encoding"));
  }
  // The same peer means the second request went over the first one's connection.
  EXPECT_EQ(requests[0]["peer"], requests[1]["peer"]);
}

TEST_F(HttpClient, ExactLengthOnlyFromContentLengthAndEveryBlockDelivered) {
  Client http = client(settings());
  auto plain = http.get("https://kesselgrint.app/payload.bin");
  ASSERT_TRUE(plain);
  // A Content-Length makes lower and upper both the exact length.
  EXPECT_EQ(plain->size_hint().lower, 300'000u);
  EXPECT_EQ(plain->size_hint().upper, 300'000u);
  EXPECT_EQ(*body_of(*plain), pattern_bytes(300'000));

  auto chunked = http.get("https://kesselgrint.app/chunked/payload.bin");
  ASSERT_TRUE(chunked);
  EXPECT_EQ(chunked->size_hint().lower, 0u);
  // A chunked body has no Content-Length, so the hint is {0, none}.
  EXPECT_EQ(chunked->size_hint().upper, std::nullopt);
  std::vector<std::size_t> blocks;
  EXPECT_EQ(*body_of(*chunked, &blocks), pattern_bytes(300'000));
  // More than one block shows that read_body hands the body over as it arrives.
  EXPECT_GT(blocks.size(), 1u);
}

TEST_F(HttpClient, ErrorTextsNameTheAddress) {
  Client http = client(settings());
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"https://kesselgrint.app/status/404",
       "HTTP status client error (404 Not Found) for url (https://kesselgrint.app/status/404)"},
      {"https://kesselgrint.app/status/503",
       "HTTP status server error (503 Service Unavailable) for url "
       "(https://kesselgrint.app/status/503)"},
      {"https://kesselgrint.app/status/599",
       "HTTP status server error (599 <unknown status code>) for url "
       "(https://kesselgrint.app/status/599)"},
      {"https://kesselgrint.app/redirect/2/status/410",
       "HTTP status client error (410 Gone) for url (https://kesselgrint.app/status/410)"},
  };
  for (const auto& [url, text] : cases) {
    auto response = http.get(url);
    ASSERT_TRUE(response) << url;
    auto status = response->error_for_status();
    ASSERT_FALSE(status) << url;
    EXPECT_EQ(status.error().text(), text);
  }
  // Addresses are serialized as web addresses before they are sent and printed.
  auto spaced = http.get("https://KesselGrint.app/no such/../missing file.exe");
  ASSERT_TRUE(spaced);
  EXPECT_EQ(spaced->error_for_status().error().text(),
            "HTTP status client error (404 Not Found) for url "
            "(https://kesselgrint.app/missing%20file.exe)");
  EXPECT_EQ(server_.requests().back()["path"], "/missing%20file.exe");
  // Port 99999 is beyond 65535, so the address does not parse and get() fails before sending
  // anything.
  auto invalid = http.get("https://kesselgrint.app:99999/");
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error().text(), "builder error");

  // 299 is below 400, so error_for_status succeeds.
  auto fine = http.get("https://kesselgrint.app/status/299");
  ASSERT_TRUE(fine);
  EXPECT_TRUE(fine->error_for_status());
}

TEST_F(HttpClient, FollowsTenRedirectsButNotEleven) {
  Client http = client(settings());
  // Exactly max_redirects, 10, redirects are followed.
  auto ten = http.get("https://kesselgrint.app/redirect/10/payload.bin");
  ASSERT_TRUE(ten) << ten.error().text();
  EXPECT_EQ(ten->url(), "https://kesselgrint.app/payload.bin");
  EXPECT_EQ(*body_of(*ten), pattern_bytes(300'000));

  // The eleventh redirect exceeds max_redirects; the error names the target that was not followed.
  auto eleven = http.get("https://kesselgrint.app/redirect/11/payload.bin");
  ASSERT_FALSE(eleven);
  EXPECT_EQ(eleven.error().text(),
            "error following redirect for url (https://kesselgrint.app/payload.bin)");

  // A redirect to another host is followed; connect_to routes it to the same server.
  auto other_host = http.get("https://kesselgrint.app/redirect-to/mirror.example.net/data.json");
  ASSERT_TRUE(other_host);
  EXPECT_EQ(other_host->url(), "https://mirror.example.net/data.json");

  // Redirects lead to https only.
  for (const char* scheme : {"ftp", "http"}) {
    // The Location target travels percent-encoded in the query; ftp and http are both outside the
    // allowed redirect protocols, so each gives a redirect error naming that target.
    auto elsewhere = http.get(std::string("https://kesselgrint.app/location?to=") + scheme +
                              "%3A%2F%2Fmirror.example.net%2Fx");
    ASSERT_FALSE(elsewhere) << scheme;
    EXPECT_EQ(elsewhere.error().text(), std::string("error following redirect for url (") + scheme +
                                            "://mirror.example.net/x)");
  }
}

TEST_F(HttpClient, TextsFromTheServersBytesAreUtf8) {
  Client http = client(settings());
  // The server puts the raw bytes FF and FE into the reason phrase; each is an invalid lead byte,
  // so each becomes its own U+FFFD.
  auto reason = http.get("https://kesselgrint.app/raw-status/499/Gone%FF%FEaway");
  ASSERT_TRUE(reason) << reason.error().text();
  EXPECT_EQ(reason->error_for_status().error().text(),
            "HTTP status client error (499 Gone\uFFFD\uFFFDaway) for url "
            "(https://kesselgrint.app/raw-status/499/Gone%FF%FEaway)");

  auto location =
      http.get("https://kesselgrint.app/raw-location?to=http%3A%2F%2Fexa%FFmple.invalid%2Fx");
  ASSERT_FALSE(location);
  EXPECT_EQ(location.error().text(),
            "error following redirect for url (http://exa\uFFFDmple.invalid/x)");
}

TEST_F(HttpClient, NoResponseIsASendingError) {
  ClientSettings closed_port = settings();
  closed_port.connect_to = {"::127.0.0.1:1"};
  Client unreachable = client(closed_port);
  auto refused = unreachable.get("https://kesselgrint.app/data.json");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(),
            "error sending request for url (https://kesselgrint.app/data.json)");

  // Without the test CA the server's certificate is checked against the system's store, which
  // does not trust it.
  ClientSettings system_store = settings();
  system_store.ca_file.clear();
  Client untrusting = client(system_store);
  auto rejected = untrusting.get("https://kesselgrint.app/data.json");
  ASSERT_FALSE(rejected);
  EXPECT_EQ(rejected.error().text(),
            "error sending request for url (https://kesselgrint.app/data.json)");

  // The proxy comes from the environment: one that does not answer leaves no response.
  testing::ScopedEnv proxy;
  // no_proxy is removed, so https_proxy applies to the client built next.
  proxy.set("no_proxy", std::nullopt).set("https_proxy", "http://127.0.0.1:1");
  Client proxied = client(settings());
  auto through_proxy = proxied.get("https://kesselgrint.app/data.json");
  ASSERT_FALSE(through_proxy);
  EXPECT_EQ(through_proxy.error().text(),
            "error sending request for url (https://kesselgrint.app/data.json)");
}

TEST_F(HttpClient, BrokenOrLateBodiesFailWithoutAddress) {
  ClientSettings short_deadline = settings();
  // A one-second deadline makes the slow route's body run out of time within the test.
  short_deadline.deadline = std::chrono::milliseconds(1000);
  Client http = client(short_deadline);
  // Both routes deliver a head, so get() succeeds and the failure shows only while reading the
  // body.
  for (const char* url : {"https://kesselgrint.app/truncated/payload.bin",
                          "https://kesselgrint.app/slow/payload.bin"}) {
    auto response = http.get(url);
    ASSERT_TRUE(response) << url;
    auto body = body_of(*response);
    ASSERT_FALSE(body) << url;
    EXPECT_EQ(body.error(), "error decoding response body");
  }
}

TEST_F(HttpClient, JsonBodies) {
  Client http = client(settings());
  auto good = http.get("https://kesselgrint.app/redirect/1/data.json");
  ASSERT_TRUE(good);
  // A bound of 15 is exactly the 15 bytes of {"answer":[42]}, so the body fits after one redirect.
  auto value = good->json(15);
  ASSERT_TRUE(value);
  EXPECT_EQ((*value)["answer"][0], 42);

  // A text that begins with a byte-order mark or holds a NUL is no JSON; a body past the bound is
  // not read on.
  const std::vector<std::pair<std::string, std::size_t>> cases = {
      {"page.html", 1024}, {"truncated/data.json", 1024}, {"marked.json", 1024}, {"nul.json", 1024},
      {"data.json", 14},   {"chunked/data.json", 14},
  };
  // A bound of 14 is one byte short of data.json, with and without a Content-Length; the other
  // files fail to parse.
  for (const auto& [path, bound] : cases) {
    auto bad = http.get("https://kesselgrint.app/" + path);
    ASSERT_TRUE(bad);
    auto parsed = bad->json(bound);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().text(),
              "error decoding response body for url (https://kesselgrint.app/" + path + ")");
  }
}

TEST_F(HttpClient, AReaderCanStopTheBodyAndTheClientGoesOn) {
  Client http = client(settings());
  auto response = http.get("https://kesselgrint.app/payload.bin");
  ASSERT_TRUE(response);
  std::size_t blocks = 0;
  // Stopping on the first block abandons the transfer without an error.
  auto stop_at_once = [&](std::span<const std::uint8_t>) {
    ++blocks;
    return false;
  };
  EXPECT_TRUE(response->read_body(stop_at_once));
  EXPECT_EQ(blocks, 1u);
  // The abandoned transfer was detached, so the same client serves the next request.
  auto next = http.get("https://kesselgrint.app/data.json");
  ASSERT_TRUE(next);
  EXPECT_TRUE(next->json(1024));
}

TEST(HttpError, Texts) {
  EXPECT_EQ(Error{.kind = ErrorKind::builder}.text(), "builder error");
  EXPECT_EQ((Error{.kind = ErrorKind::decode, .url = "https://a/"}.text()),
            "error decoding response body for url (https://a/)");
  // A known code's standard reason replaces the server's text; an unknown code keeps the server's
  // text, or a placeholder when it is empty.
  EXPECT_EQ(status_text(404, "Nope"), "404 Not Found");
  EXPECT_EQ(status_text(299, "Fine Thanks"), "299 Fine Thanks");
  EXPECT_EQ(status_text(299, ""), "299 <unknown status code>");
}

}  // namespace
}  // namespace kg::http
