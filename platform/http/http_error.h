// The HTTP client's errors and their texts: a kind text, then " for url (" + address + ")"
// when the error concerns an address.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kg::http {

enum class ErrorKind {
  builder,   // "builder error": the client could not be made
  request,   // "error sending request": no response (name lookup, connection, TLS, deadline)
  redirect,  // "error following redirect": too many, or one that cannot be followed
  status,    // "HTTP status client error (…)" or "HTTP status server error (…)"
  decode,    // "error decoding response body": the body failed, ran out of time or is no JSON
};

struct Error {
  ErrorKind kind = ErrorKind::request;
  // With kind status: the status code and the server's reason phrase.
  int status = 0;
  std::string reason;
  // The address concerned, as printable_address writes it.
  std::optional<std::string> url;

  std::string text() const;
};

// "404 Not Found": the code and its standard reason phrase; for a code without one, the phrase
// the server sent, else "<unknown status code>".
std::string status_text(int status, std::string_view server_reason);

}  // namespace kg::http
