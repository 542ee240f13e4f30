/*
 * Builds the printable text of an HTTP client error: a fixed phrase for each kind, then for status
 * errors a client or server label with the code and its reason, then the address when one is set.
 * status_text takes the reason from the standard table first, then the server's phrase, then
 * "<unknown status code>".
 */
#include "platform/http/http_error.h"

#include <utility>

namespace kg::http {
namespace {

std::string_view standard_reason(int status) {
  // Searched front to back, so the order of the entries has no effect; a code missing from it gets
  // no standard reason.
  static constexpr std::pair<int, std::string_view> kReasons[] = {
      {100, "Continue"},
      {101, "Switching Protocols"},
      {102, "Processing"},
      {103, "Early Hints"},
      {200, "OK"},
      {201, "Created"},
      {202, "Accepted"},
      {203, "Non-Authoritative Information"},
      {204, "No Content"},
      {205, "Reset Content"},
      {206, "Partial Content"},
      {207, "Multi-Status"},
      {208, "Already Reported"},
      {226, "IM Used"},
      {300, "Multiple Choices"},
      {301, "Moved Permanently"},
      {302, "Found"},
      {303, "See Other"},
      {304, "Not Modified"},
      {305, "Use Proxy"},
      {307, "Temporary Redirect"},
      {308, "Permanent Redirect"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {402, "Payment Required"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"},
      {408, "Request Timeout"},
      {409, "Conflict"},
      {410, "Gone"},
      {411, "Length Required"},
      {412, "Precondition Failed"},
      {413, "Content Too Large"},
      {414, "URI Too Long"},
      {415, "Unsupported Media Type"},
      {416, "Range Not Satisfiable"},
      {417, "Expectation Failed"},
      {418, "I'm a teapot"},
      {421, "Misdirected Request"},
      {422, "Unprocessable Content"},
      {423, "Locked"},
      {424, "Failed Dependency"},
      {426, "Upgrade Required"},
      {428, "Precondition Required"},
      {429, "Too Many Requests"},
      {431, "Request Header Fields Too Large"},
      {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
      {505, "HTTP Version Not Supported"},
      {506, "Variant Also Negotiates"},
      {507, "Insufficient Storage"},
      {508, "Loop Detected"},
      {510, "Not Extended"},
      {511, "Network Authentication Required"},
  };
  for (const auto& [code, reason] : kReasons) {
    if (code == status)
      return reason;
  }
  // An empty view means there is no standard phrase, and status_text relies on that emptiness to
  // fall back.
  return {};
}

std::string_view kind_text(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::builder:
      return "builder error";
    case ErrorKind::request:
      return "error sending request";
    case ErrorKind::redirect:
      return "error following redirect";
    case ErrorKind::status:
      // The trailing space is needed because text() appends "client error (" right after it,
      // giving for example "HTTP status client error (404 Not Found)".
      return "HTTP status ";
    case ErrorKind::decode:
      return "error decoding response body";
  }
  // Reached only for a value outside the listed enumerators, which gives an empty kind text.
  return {};
}

}  // namespace

std::string status_text(int status, std::string_view server_reason) {
  std::string_view reason = standard_reason(status);
  // For example, status 299 with server reason "Odd" gives "299 Odd", and with an empty server
  // reason it gives "299 <unknown status code>"; a standard code ignores the server's phrase.
  if (reason.empty())
    reason = server_reason.empty() ? "<unknown status code>" : server_reason;
  return std::to_string(status) + " " + std::string(reason);
}

std::string Error::text() const {
  std::string out(kind_text(kind));
  if (kind == ErrorKind::status) {
    // Every status below 500 is labelled a client error, including 1xx to 3xx codes and 0; 500 and
    // above are server errors.
    out += status < 500 ? "client error (" : "server error (";
    out += status_text(status, reason) + ")";
  }
  // The address is appended for every kind, not only status errors.
  if (url)
    out += " for url (" + *url + ")";
  return out;
}

}  // namespace kg::http
