// Web addresses as the WHATWG URL Standard defines them: parsed (alone or against a base) into a
// normalized address whose parts and serialization can be read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace kg::url {

class Url;

// Parses `input` (UTF-8; ill-formed sequences count as U+FFFD) as an absolute address, or as one
// relative to `base` when a base is given. Fails when the text is no valid address.
Result<Url> parse(std::string_view input, const Url* base = nullptr);

class Url {
 public:
  // The serialization: the normalized address text.
  const std::string& href() const { return href_; }
  // Lower-case, without the colon ("https").
  std::string_view scheme() const { return part(0, scheme_end_); }
  std::string_view username() const { return part(username_begin_, username_end_); }
  std::string_view password() const { return part(password_begin_, password_end_); }
  // The serialized host: a lower-case ASCII domain, an IPv4 address, a bracketed IPv6 address,
  // an opaque host or the empty host; none when the address has no host.
  std::optional<std::string_view> host() const;
  // The port; none when absent or the scheme's default port.
  std::optional<std::uint16_t> port() const { return port_; }
  // The path as written in the serialization.
  std::string_view pathname() const { return part(path_begin_, path_end()); }
  // "?" and the query, or empty when the query is absent or empty.
  std::string_view search() const;
  // "#" and the fragment, or empty when the fragment is absent or empty.
  std::string_view hash() const;

 private:
  friend Result<Url> parse(std::string_view input, const Url* base);
  Url() = default;

  static constexpr std::uint32_t kAbsent = UINT32_MAX;
  std::string_view part(std::uint32_t begin, std::uint32_t end) const {
    return std::string_view(href_).substr(begin, end - begin);
  }
  std::uint32_t path_end() const;
  std::uint32_t query_end() const {
    return fragment_begin_ != kAbsent ? fragment_begin_ : static_cast<std::uint32_t>(href_.size());
  }
  bool has_query() const { return query_begin_ != kAbsent; }

  // The serialization and, as offsets into it, where each part begins and ends:
  //
  //   https://user:pass@example.com:8080/a/b?q=1#top
  //        |  |   ||   ||          |    |   |   fragment_begin_ (at the "#")
  //        |  |   ||   ||          |    |   query_begin_ (at the "?")
  //        |  |   ||   ||          |    path_begin_ (the path ends at the "?", the "#" or the end)
  //        |  |   ||   ||          host_end_ (port_ holds the port's value)
  //        |  |   ||   |host_begin_
  //        |  |   ||   password_end_
  //        |  |   |password_begin_
  //        |  |   username_end_
  //        |  username_begin_
  //        scheme_end_ (at the ":"; the scheme begins at 0)
  //
  // Without a password, password_begin_ and password_end_ are username_end_; without a host,
  // all of username_begin_ to host_end_ sit just after the ":". Without a query or fragment,
  // its begin is kAbsent.
  std::string href_;
  std::uint32_t scheme_end_ = 0;
  std::uint32_t username_begin_ = 0, username_end_ = 0;
  std::uint32_t password_begin_ = 0, password_end_ = 0;
  std::uint32_t host_begin_ = 0, host_end_ = 0;
  std::uint32_t path_begin_ = 0;
  std::uint32_t query_begin_ = kAbsent;
  std::uint32_t fragment_begin_ = kAbsent;
  std::optional<std::uint16_t> port_;
  bool has_host_ = false;
  bool opaque_path_ = false;
};

}  // namespace kg::url
