// libcurl's multi interface driven by the calling thread: a request runs until its final
// response head has arrived, then its body is read on demand. The multi handle keeps the
// connection cache, so a second request to the same host reuses the first one's connection.
#include "platform/http/client.h"

#include <curl/curl.h>

#include "platform/base/ascii.h"
#include "platform/base/utf.h"
#include "platform/http/address.h"
#include "platform/json/json_document.h"

namespace kg::http {
namespace {

using BlockReader = std::function<bool(std::span<const std::uint8_t>)>;

}  // namespace

// Owns the curl multi and easy handles and the header lists for the Client's whole life, and holds
// per-request state that the header and body callbacks write and that run() and Response read. A
// Response only points at it, so the next get() resets what that Response sees.
struct Transfer {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  curl_slist* connect_to = nullptr;
  // True while the easy handle is added to the multi handle, so detach() removes it at most once.
  bool attached = false;

  // The request under way.
  int head_status = 0;
  std::string head_reason;
  bool head_has_location = false;
  // Set when a head that is neither interim (below 200) nor a followed redirect has ended; get()
  // waits for this.
  bool final_head = false;
  // The block reader of a read_body call under way; while it is null, body data pauses the
  // transfer.
  const BlockReader* reader = nullptr;
  // Set when the reader returned false and the transfer was abandoned.
  bool stopped = false;
  // Set when libcurl reports this handle finished or perform failed; result then holds the code.
  bool done = false;
  CURLcode result = CURLE_OK;

  // Removes the easy handle before cleaning up either handle; curl_slist_free_all accepts the
  // lists when they are null.
  ~Transfer() {
    detach();
    if (easy != nullptr)
      curl_easy_cleanup(easy);
    if (multi != nullptr)
      curl_multi_cleanup(multi);
    curl_slist_free_all(headers);
    curl_slist_free_all(connect_to);
  }

  void detach() {
    if (attached)
      curl_multi_remove_handle(multi, easy);
    attached = false;
  }

  // Detaching first lets get() add the easy handle again; any unread body of the previous response
  // is dropped with it.
  void reset_request() {
    detach();
    head_status = 0;
    head_reason.clear();
    head_has_location = false;
    final_head = false;
    reader = nullptr;
    stopped = false;
    done = false;
    result = CURLE_OK;
  }

  // Drives the transfer until `until` holds or the transfer has ended.
  template <class Until>
  void run(Until until) {
    // until is checked before each round, so a condition that already holds costs no wait.
    while (!done && !until()) {
      int running = 0;
      // A multi-handle failure ends the request with a generic code, which request_error reports
      // as a request error.
      if (curl_multi_perform(multi, &running) != CURLM_OK) {
        done = true;
        result = CURLE_FAILED_INIT;
      }
      int left = 0;
      // Drains every queued message; only the completion of this easy handle ends the run.
      while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
          done = true;
          result = message->data.result;
        }
      }
      if (done || until())
        return;
      // Waits at most 1000 ms for socket activity before the next perform round.
      curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
  }

  // Empty when libcurl has no text for `what`.
  std::string info_text(CURLINFO what) const {
    const char* text = nullptr;
    if (curl_easy_getinfo(easy, what, &text) != CURLE_OK || text == nullptr)
      return {};
    return text;
  }

  std::string effective_url() const { return info_text(CURLINFO_EFFECTIVE_URL); }

  // One header line of any response of the request, redirects and interim responses included.
  void on_header_line(std::string_view line) {
    // A status line starts a new head, so the Location flag and the reason left from an earlier
    // head are cleared.
    if (line.starts_with("HTTP/")) {
      // "HTTP/1.1 404 Not Found", or "HTTP/2 404" without a reason phrase.
      head_has_location = false;
      head_reason.clear();
      const std::size_t code = line.find(' ');
      // The reason starts after the second space: "HTTP/1.1 404 Not Found" gives "Not Found",
      // while "HTTP/2 404" has no second space and leaves it empty.
      const std::size_t reason = code == std::string_view::npos ? code : line.find(' ', code + 1);
      if (reason != std::string_view::npos) {
        std::string_view text = line.substr(reason + 1);
        while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
          text.remove_suffix(1);
        // The reason bytes come from the server, so they are made valid UTF-8.
        head_reason = utf8_lossy(text);
      }
    } else if (ascii::starts_with_ignoring_case(line, "location:")) {
      head_has_location = true;
    } else if (line == "\r\n" || line == "\n") {
      // The end of a head: the final one unless it is interim or a redirect that is followed.
      long status = 0;
      // libcurl's response code for the head that just ended.
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
      head_status = static_cast<int>(status);
      // A 3xx without Location is not followed, so it counts as final; a 302 with Location is
      // skipped while libcurl follows it, and a 100 is interim.
      const bool redirect = head_status >= 300 && head_status < 400 && head_has_location;
      // Once true it stays true for the rest of the request.
      final_head = final_head || (head_status >= 200 && !redirect);
    }
  }

  // Body data before anyone reads the body pauses the transfer; libcurl keeps the data and
  // hands it over again once the transfer is resumed.
  std::size_t on_body(std::span<const std::uint8_t> block) {
    // This happens between get() returning and read_body supplying a reader.
    if (reader == nullptr)
      return CURL_WRITEFUNC_PAUSE;
    if (!(*reader)(block)) {
      stopped = true;
      // Returning less than the block size makes libcurl abort the transfer; stopped tells
      // read_body that the reader chose this.
      return 0;
    }
    return block.size();
  }

  // Called only when no final head arrived; tells a failed redirect from any other failure.
  Error request_error() const {
    const std::string redirect_target = info_text(CURLINFO_REDIRECT_URL);
    long redirects = 0;
    curl_easy_getinfo(easy, CURLINFO_REDIRECT_COUNT, &redirects);
    // Too many redirects, or a protocol or address error after at least one redirect, means a
    // Location could not be followed; a redirect to http fails as an unsupported protocol because
    // only https is allowed there.
    const bool failed_redirect =
        result == CURLE_TOO_MANY_REDIRECTS ||
        (redirects > 0 && (result == CURLE_UNSUPPORTED_PROTOCOL || result == CURLE_URL_MALFORMAT));
    if (failed_redirect) {
      return {
          .kind = ErrorKind::redirect,
          .url = printable_address(redirect_target.empty() ? effective_url() : redirect_target)};
    }
    return {.kind = ErrorKind::request, .url = printable_address(effective_url())};
  }
};

namespace {

// libcurl hands over size * count bytes; returning the full count keeps the transfer going.
std::size_t header_callback(char* data, std::size_t size, std::size_t count, void* transfer) {
  static_cast<Transfer*>(transfer)->on_header_line(std::string_view(data, size * count));
  return size * count;
}

std::size_t write_callback(char* data, std::size_t size, std::size_t count, void* transfer) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
  return static_cast<Transfer*>(transfer)->on_body({bytes, size * count});
}

// Returns false at the first failed list append or option; Client::build turns that into a builder
// error.
bool configure(Transfer& transfer, const ClientSettings& settings) {
  CURL* easy = transfer.easy;
  for (const Header& header : settings.default_headers) {
    const std::string line = header.name + ": " + header.value;
    // curl_slist_append returns the new list, or null on failure with the old list intact, so the
    // Transfer always frees whatever was built.
    curl_slist* list = curl_slist_append(transfer.headers, line.c_str());
    if (list == nullptr)
      return false;
    transfer.headers = list;
  }
  for (const std::string& route : settings.connect_to) {
    curl_slist* list = curl_slist_append(transfer.connect_to, route.c_str());
    if (list == nullptr)
      return false;
    transfer.connect_to = list;
  }
  // The first request may use http or https, but redirects only https. Both callbacks get
  // &transfer, so the Transfer must keep its address, which the unique_ptr in Client provides.
  bool ok = curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_MAXREDIRS, settings.max_redirects) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                             static_cast<long>(settings.deadline.count())) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headers) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, header_callback) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, write_callback) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer) == CURLE_OK;
  // Optional settings are applied only when set, so empty ones leave libcurl's defaults in place.
  if (ok && transfer.connect_to != nullptr)
    ok = curl_easy_setopt(easy, CURLOPT_CONNECT_TO, transfer.connect_to) == CURLE_OK;
  if (ok && !settings.ca_file.empty())
    ok = curl_easy_setopt(easy, CURLOPT_CAINFO, settings.ca_file.c_str()) == CURLE_OK;
  return ok;
}

}  // namespace

// Any setup failure gives the same builder error; the partly built Transfer is freed by its
// destructor.
Result<Client, Error> Client::build(const ClientSettings& settings) {
  const Error builder_error{.kind = ErrorKind::builder};
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
    return fail(builder_error);
  auto transfer = std::make_unique<Transfer>();
  transfer->multi = curl_multi_init();
  transfer->easy = curl_easy_init();
  if (transfer->multi == nullptr || transfer->easy == nullptr || !configure(*transfer, settings))
    return fail(builder_error);
  // The Transfer lives on the heap, so the address libcurl holds for the callbacks survives moves
  // of the Client.
  return Client(std::move(transfer));
}

Client::Client(std::unique_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {}
Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;
Client::~Client() = default;

Result<Response, Error> Client::get(std::string_view url) {
  Transfer& transfer = *transfer_;
  // Ends any previous response's transfer before the easy handle is reused.
  transfer.reset_request();
  // curl receives the serialized form: the host is lowercased, dot segments are resolved and
  // spaces become %20.
  const std::optional<std::string> address = serialized_address(url);
  if (!address || curl_easy_setopt(transfer.easy, CURLOPT_URL, address->c_str()) != CURLE_OK ||
      curl_multi_add_handle(transfer.multi, transfer.easy) != CURLM_OK) {
    return fail(Error{.kind = ErrorKind::builder});
  }
  transfer.attached = true;
  // Returns once the final head has ended, with body data held paused by libcurl, or when the
  // transfer ends without one.
  transfer.run([&] { return transfer.final_head; });
  if (!transfer.final_head)
    return fail(transfer.request_error());
  curl_off_t length = -1;
  // -1 without a Content-Length, as with chunked bodies; the hint then stays {0, none}.
  curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  SizeHint hint;
  if (length >= 0)
    hint = {static_cast<std::uint64_t>(length), static_cast<std::uint64_t>(length)};
  return Response(transfer, transfer.head_status, printable_address(transfer.effective_url()),
                  hint);
}

Result<void, Error> Response::error_for_status() const {
  // Statuses outside 400..599, 299 among them, are a success.
  if (status_ < 400 || status_ > 599)
    return {};
  // The reason is read from the Transfer at this moment, so it belongs to the latest request on
  // the client.
  return fail(Error{
      .kind = ErrorKind::status, .status = status_, .reason = transfer_->head_reason, .url = url_});
}

Result<void, Error> Response::read_body(const BlockReader& on_block) {
  Transfer& transfer = *transfer_;
  transfer.reader = &on_block;
  // Resuming may hand over the data held so far at once.
  const CURLcode resumed =
      transfer.done ? CURLE_OK : curl_easy_pause(transfer.easy, CURLPAUSE_CONT);
  // Resuming runs the body callback, so a reader that stops at once can make the resume fail; that
  // is not counted as an error.
  if (resumed != CURLE_OK && !transfer.stopped) {
    transfer.done = true;
    transfer.result = resumed;
  }
  // Runs until the body ends or the reader stops.
  transfer.run([&] { return transfer.stopped; });
  transfer.reader = nullptr;
  if (transfer.stopped) {
    // Removing the handle abandons the rest of the body; the client stays usable for the next
    // get().
    transfer.detach();
    return {};
  }
  if (transfer.result != CURLE_OK)
    return fail(Error{.kind = ErrorKind::decode});
  return {};
}

Result<nlohmann::json, Error> Response::json(std::size_t max_size) {
  std::vector<std::uint8_t> body;
  bool too_large = false;
  auto append = [&](std::span<const std::uint8_t> block) {
    // Compares with the room left rather than summing, so the check cannot overflow; with max_size
    // 14, a 15-byte block is refused before anything is stored.
    if (block.size() > max_size - body.size()) {
      too_large = true;
      return false;
    }
    body.insert(body.end(), block.begin(), block.end());
    return true;
  };
  const Error decode_error{.kind = ErrorKind::decode, .url = url_};
  // The reader stops at the bound, so read_body still succeeds and only too_large reports the
  // overflow.
  if (!read_body(append) || too_large)
    return fail(decode_error);
  std::optional<nlohmann::json> value =
      parse_json_document({reinterpret_cast<const char*>(body.data()), body.size()});
  if (!value)
    return fail(decode_error);
  return std::move(*value);
}

}  // namespace kg::http
