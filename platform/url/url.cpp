// The parser is the URL Standard's state machine, run over the bytes of the UTF-8 input. Every
// character it has to recognise is ASCII, and non-ASCII characters are only ever copied or
// percent-encoded as a whole, so working on bytes gives the same result as on code points.
#include "platform/url/url.h"

#include <algorithm>

#include "platform/base/utf.h"
#include "platform/url/host.h"
#include "platform/url/percent_encoding.h"

namespace kg::url {
namespace {

constexpr int kEnd = -1;

enum class Scheme : std::uint8_t { other, http, https, ws, wss, ftp, file };

Scheme scheme_kind(std::string_view scheme) {
  if (scheme == "http")
    return Scheme::http;
  if (scheme == "https")
    return Scheme::https;
  if (scheme == "ws")
    return Scheme::ws;
  if (scheme == "wss")
    return Scheme::wss;
  if (scheme == "ftp")
    return Scheme::ftp;
  if (scheme == "file")
    return Scheme::file;
  return Scheme::other;
}

std::optional<std::uint16_t> default_port(Scheme scheme) {
  switch (scheme) {
    case Scheme::http:
    case Scheme::ws:
      return 80;
    case Scheme::https:
    case Scheme::wss:
      return 443;
    case Scheme::ftp:
      return 21;
    case Scheme::other:
    case Scheme::file:
      return std::nullopt;
  }
  return std::nullopt;
}

bool is_alpha(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_digit(int c) {
  return c >= '0' && c <= '9';
}

char to_lower(int c) {
  return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && s[1] == ':';
}

bool starts_with_windows_drive_letter(std::string_view s) {
  return s.size() >= 2 && is_windows_drive_letter(s.substr(0, 2)) &&
         (s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#');
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return to_lower(static_cast<unsigned char>(x)) ==
                  to_lower(static_cast<unsigned char>(y));
         });
}

bool is_single_dot(std::string_view s) {
  return s == "." || equals_ignoring_case(s, "%2e");
}

bool is_double_dot(std::string_view s) {
  return s == ".." || equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.") ||
         equals_ignoring_case(s, "%2e%2e");
}

// The input as the parser reads it: valid UTF-8, without leading and trailing controls and
// spaces, and without tabs and newlines. `storage` holds it when it had to be rewritten.
std::string_view clean_input(std::string_view input, std::string& storage) {
  if (!is_valid_utf8(input)) {
    storage = utf8_lossy(input);
    input = storage;
  }
  const auto is_trimmed = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!input.empty() && is_trimmed(input.front()))
    input.remove_prefix(1);
  while (!input.empty() && is_trimmed(input.back()))
    input.remove_suffix(1);
  const auto is_tab_or_newline = [](char c) { return c == '\t' || c == '\n' || c == '\r'; };
  if (std::none_of(input.begin(), input.end(), is_tab_or_newline))
    return input;
  std::string cleaned;
  cleaned.reserve(input.size());
  for (const char c : input) {
    if (!is_tab_or_newline(c))
      cleaned.push_back(c);
  }
  storage = std::move(cleaned);
  return storage;
}

// The parts of an address while it is parsed. A list path is kept as its serialization: each
// segment preceded by "/"; the empty string is the empty list.
struct Parts {
  std::string scheme;
  Scheme kind = Scheme::other;
  std::string username;
  std::string password;
  std::optional<std::string> host;
  std::optional<std::uint16_t> port;
  std::string path;
  bool opaque_path = false;
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  bool special() const { return kind != Scheme::other; }
};

// What a relative address takes from its base.
struct Base {
  std::string_view scheme;
  Scheme kind = Scheme::other;
  std::string_view username;
  std::string_view password;
  std::optional<std::string_view> host;
  std::optional<std::uint16_t> port;
  std::string_view path;
  bool opaque_path = false;
  std::optional<std::string_view> query;

  // The first segment of a list path, if any.
  std::optional<std::string_view> first_segment() const {
    if (opaque_path || path.empty())
      return std::nullopt;
    return path.substr(1, path.find('/', 1) - 1);
  }
};

enum class State {
  scheme_start,
  scheme,
  no_scheme,
  special_relative_or_authority,
  path_or_authority,
  relative,
  relative_slash,
  special_authority_slashes,
  special_authority_ignore_slashes,
  authority,
  host,
  port,
  file,
  file_slash,
  file_host,
  path_start,
  path,
  opaque_path,
  query,
  fragment,
};

class Parser {
 public:
  Parser(std::string_view input, const std::optional<Base>& base) : in_(input), base_(base) {}

  Status run();
  Parts& parts() { return url_; }

 private:
  void take_authority_from_base() {
    url_.username.assign(base_->username);
    url_.password.assign(base_->password);
    url_.host = base_->host ? std::optional<std::string>(*base_->host) : std::nullopt;
    url_.port = base_->port;
  }
  void take_query_from_base() {
    url_.query = base_->query ? std::optional<std::string>(*base_->query) : std::nullopt;
  }
  void shorten_path() {
    if (url_.path.empty())
      return;
    if (url_.kind == Scheme::file && url_.path.find('/', 1) == std::string::npos &&
        is_normalized_windows_drive_letter(std::string_view(url_.path).substr(1))) {
      return;
    }
    url_.path.erase(url_.path.rfind('/'));
  }
  std::string_view slice(std::ptrdiff_t begin, std::ptrdiff_t end) const {
    return in_.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
  }

  std::string_view in_;
  const std::optional<Base>& base_;
  Parts url_;
  std::string buffer_;
};

Status Parser::run() {
  const auto n = static_cast<std::ptrdiff_t>(in_.size());
  State state = State::scheme_start;
  // Where the authority, host or port text being read began.
  std::ptrdiff_t mark = 0;
  bool at_sign_seen = false;
  bool password_token_seen = false;
  bool inside_brackets = false;
  std::uint32_t port = 0;
  bool port_digits = false;

  for (std::ptrdiff_t p = 0;; ++p) {
    const int c = p < n ? static_cast<unsigned char>(in_[static_cast<std::size_t>(p)]) : kEnd;
    const auto next_is = [&](char expected) {
      return p + 1 < n && in_[static_cast<std::size_t>(p + 1)] == expected;
    };
    const bool special = url_.special();
    const bool ends_segment_special = special && c == '\\';

    switch (state) {
      case State::scheme_start:
        if (is_alpha(c)) {
          buffer_.push_back(to_lower(c));
          state = State::scheme;
        } else {
          state = State::no_scheme;
          --p;
        }
        break;

      case State::scheme:
        if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
          buffer_.push_back(to_lower(c));
        } else if (c == ':') {
          url_.scheme = std::move(buffer_);
          buffer_.clear();
          url_.kind = scheme_kind(url_.scheme);
          if (url_.kind == Scheme::file) {
            state = State::file;
          } else if (url_.special() && base_ && base_->kind == url_.kind) {
            state = State::special_relative_or_authority;
          } else if (url_.special()) {
            state = State::special_authority_slashes;
          } else if (next_is('/')) {
            state = State::path_or_authority;
            ++p;
          } else {
            url_.opaque_path = true;
            state = State::opaque_path;
          }
        } else {
          buffer_.clear();
          state = State::no_scheme;
          p = -1;
        }
        break;

      case State::no_scheme:
        if (!base_ || (base_->opaque_path && c != '#'))
          return fail("relative URL without a base");
        if (base_->opaque_path) {
          url_.scheme.assign(base_->scheme);
          url_.kind = base_->kind;
          url_.path.assign(base_->path);
          url_.opaque_path = true;
          take_query_from_base();
          url_.fragment.emplace();
          state = State::fragment;
        } else {
          state = base_->kind == Scheme::file ? State::file : State::relative;
          --p;
        }
        break;

      case State::special_relative_or_authority:
        if (c == '/' && next_is('/')) {
          state = State::special_authority_ignore_slashes;
          ++p;
        } else {
          state = State::relative;
          --p;
        }
        break;

      case State::path_or_authority:
        if (c == '/') {
          state = State::authority;
          mark = p + 1;
        } else {
          state = State::path;
          --p;
        }
        break;

      case State::relative:
        url_.scheme.assign(base_->scheme);
        url_.kind = base_->kind;
        if (c == '/' || (url_.special() && c == '\\')) {
          state = State::relative_slash;
        } else {
          take_authority_from_base();
          url_.path.assign(base_->path);
          take_query_from_base();
          if (c == '?') {
            url_.query.emplace();
            state = State::query;
          } else if (c == '#') {
            url_.fragment.emplace();
            state = State::fragment;
          } else if (c != kEnd) {
            url_.query.reset();
            shorten_path();
            state = State::path;
            --p;
          }
        }
        break;

      case State::relative_slash:
        if (special && (c == '/' || c == '\\')) {
          state = State::special_authority_ignore_slashes;
        } else if (c == '/') {
          state = State::authority;
          mark = p + 1;
        } else {
          take_authority_from_base();
          state = State::path;
          --p;
        }
        break;

      case State::special_authority_slashes:
        state = State::special_authority_ignore_slashes;
        if (c == '/' && next_is('/')) {
          ++p;
        } else {
          --p;
        }
        break;

      case State::special_authority_ignore_slashes:
        if (c != '/' && c != '\\') {
          state = State::authority;
          mark = p;
          --p;
        }
        break;

      case State::authority:
        if (c == '@') {
          if (at_sign_seen)
            (password_token_seen ? url_.password : url_.username).append("%40");
          at_sign_seen = true;
          for (const char b : slice(mark, p)) {
            if (b == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            append_encoded(password_token_seen ? url_.password : url_.username,
                           static_cast<unsigned char>(b), EncodeSet::userinfo);
          }
          mark = p + 1;
        } else if (c == kEnd || c == '/' || c == '?' || c == '#' || ends_segment_special) {
          if (at_sign_seen && mark == p)
            return fail("empty host");
          p = mark - 1;
          state = State::host;
        }
        break;

      case State::host:
        if (c == ':' && !inside_brackets) {
          if (mark == p)
            return fail("empty host");
          auto host = parse_host(slice(mark, p), !special);
          if (!host)
            return fail(std::move(host).error());
          url_.host = std::move(*host);
          state = State::port;
        } else if (c == kEnd || c == '/' || c == '?' || c == '#' || ends_segment_special) {
          if (special && mark == p)
            return fail("empty host");
          auto host = parse_host(slice(mark, p), !special);
          if (!host)
            return fail(std::move(host).error());
          url_.host = std::move(*host);
          state = State::path_start;
          --p;
        } else if (c == '[') {
          inside_brackets = true;
        } else if (c == ']') {
          inside_brackets = false;
        }
        break;

      case State::port:
        if (is_digit(c)) {
          port = std::min<std::uint32_t>(port * 10 + static_cast<std::uint32_t>(c - '0'), 65536);
          port_digits = true;
        } else if (c == kEnd || c == '/' || c == '?' || c == '#' || ends_segment_special) {
          if (port_digits) {
            if (port > 65535)
              return fail("invalid port number");
            if (default_port(url_.kind) != port)
              url_.port = static_cast<std::uint16_t>(port);
          }
          state = State::path_start;
          --p;
        } else {
          return fail("invalid port number");
        }
        break;

      case State::file:
        url_.scheme = "file";
        url_.kind = Scheme::file;
        url_.host.emplace();
        if (c == '/' || c == '\\') {
          state = State::file_slash;
        } else if (base_ && base_->kind == Scheme::file) {
          url_.host = base_->host ? std::optional<std::string>(*base_->host) : std::nullopt;
          url_.path.assign(base_->path);
          take_query_from_base();
          if (c == '?') {
            url_.query.emplace();
            state = State::query;
          } else if (c == '#') {
            url_.fragment.emplace();
            state = State::fragment;
          } else if (c != kEnd) {
            url_.query.reset();
            if (starts_with_windows_drive_letter(slice(p, n)))
              url_.path.clear();
            else
              shorten_path();
            state = State::path;
            --p;
          }
        } else {
          state = State::path;
          --p;
        }
        break;

      case State::file_slash:
        if (c == '/' || c == '\\') {
          state = State::file_host;
          mark = p + 1;
        } else {
          if (base_ && base_->kind == Scheme::file) {
            url_.host = base_->host ? std::optional<std::string>(*base_->host) : std::nullopt;
            const auto first = base_->first_segment();
            if (!starts_with_windows_drive_letter(slice(p, n)) && first &&
                is_normalized_windows_drive_letter(*first)) {
              url_.path.push_back('/');
              url_.path.append(*first);
            }
          }
          state = State::path;
          --p;
        }
        break;

      case State::file_host:
        if (c == kEnd || c == '/' || c == '\\' || c == '?' || c == '#') {
          const std::string_view text = slice(mark, p);
          --p;
          if (is_windows_drive_letter(text)) {
            // A drive letter right after "file://" is the first path segment, not a host.
            buffer_.assign(text);
            state = State::path;
          } else {
            if (text.empty()) {
              url_.host.emplace();
            } else {
              auto host = parse_host(text, false);
              if (!host)
                return fail(std::move(host).error());
              url_.host = *host == "localhost" ? std::string() : std::move(*host);
            }
            state = State::path_start;
          }
        }
        break;

      case State::path_start:
        if (special) {
          state = State::path;
          if (c != '/' && c != '\\')
            --p;
        } else if (c == '?') {
          url_.query.emplace();
          state = State::query;
        } else if (c == '#') {
          url_.fragment.emplace();
          state = State::fragment;
        } else if (c != kEnd) {
          state = State::path;
          if (c != '/')
            --p;
        }
        break;

      case State::path:
        if (c == kEnd || c == '/' || ends_segment_special || c == '?' || c == '#') {
          const bool slash = c == '/' || ends_segment_special;
          if (is_double_dot(buffer_)) {
            shorten_path();
            if (!slash)
              url_.path.push_back('/');
          } else if (is_single_dot(buffer_)) {
            if (!slash)
              url_.path.push_back('/');
          } else {
            if (url_.kind == Scheme::file && url_.path.empty() && is_windows_drive_letter(buffer_))
              buffer_[1] = ':';
            url_.path.push_back('/');
            url_.path.append(buffer_);
          }
          buffer_.clear();
          if (c == '?') {
            url_.query.emplace();
            state = State::query;
          } else if (c == '#') {
            url_.fragment.emplace();
            state = State::fragment;
          }
        } else {
          append_encoded(buffer_, static_cast<unsigned char>(c), EncodeSet::path);
        }
        break;

      case State::opaque_path:
        if (c == '?') {
          url_.query.emplace();
          state = State::query;
        } else if (c == '#') {
          url_.fragment.emplace();
          state = State::fragment;
        } else if (c == ' ') {
          // A space just before the query or fragment is encoded so that it survives them
          // being removed.
          url_.path.append(next_is('?') || next_is('#') ? "%20" : " ");
        } else if (c != kEnd) {
          append_encoded(url_.path, static_cast<unsigned char>(c), EncodeSet::c0_control);
        }
        break;

      case State::query:
        if (c == '#') {
          url_.fragment.emplace();
          state = State::fragment;
        } else if (c != kEnd) {
          append_encoded(*url_.query, static_cast<unsigned char>(c),
                         special ? EncodeSet::special_query : EncodeSet::query);
        }
        break;

      case State::fragment:
        if (c != kEnd)
          append_encoded(*url_.fragment, static_cast<unsigned char>(c), EncodeSet::fragment);
        break;
    }
    if (p >= n)
      return {};
  }
}

}  // namespace

std::optional<std::string_view> Url::host() const {
  if (!has_host_)
    return std::nullopt;
  return part(host_begin_, host_end_);
}

std::uint32_t Url::path_end() const {
  if (query_begin_ != kAbsent)
    return query_begin_;
  if (fragment_begin_ != kAbsent)
    return fragment_begin_;
  return static_cast<std::uint32_t>(href_.size());
}

std::string_view Url::search() const {
  if (query_begin_ == kAbsent)
    return {};
  return query_end() - query_begin_ > 1 ? part(query_begin_, query_end()) : std::string_view();
}

std::string_view Url::hash() const {
  if (fragment_begin_ == kAbsent || href_.size() - fragment_begin_ == 1)
    return {};
  return part(fragment_begin_, static_cast<std::uint32_t>(href_.size()));
}

Result<Url> parse(std::string_view input, const Url* base) {
  std::optional<Base> base_parts;
  if (base != nullptr) {
    base_parts = Base{
        .scheme = base->scheme(),
        .kind = scheme_kind(base->scheme()),
        .username = base->username(),
        .password = base->password(),
        .host = base->host(),
        .port = base->port(),
        .path = base->pathname(),
        .opaque_path = base->opaque_path_,
        .query = base->has_query()
                     ? std::optional(base->part(base->query_begin_ + 1, base->query_end()))
                     : std::nullopt,
    };
  }
  std::string storage;
  Parser parser(clean_input(input, storage), base_parts);
  if (Status parsed = parser.run(); !parsed)
    return fail(std::move(parsed).error());
  Parts& parts = parser.parts();

  std::size_t size = parts.scheme.size() + 1 + parts.path.size() + 2;
  if (parts.host)
    size += 2 + parts.username.size() + parts.password.size() + 2 + parts.host->size() + 6;
  if (parts.query)
    size += 1 + parts.query->size();
  if (parts.fragment)
    size += 1 + parts.fragment->size();
  if (size >= Url::kAbsent)
    return fail("address too long");

  Url url;
  std::string& href = url.href_;
  href.reserve(size);
  const auto here = [&] { return static_cast<std::uint32_t>(href.size()); };
  href.append(parts.scheme);
  url.scheme_end_ = here();
  href.push_back(':');
  url.username_begin_ = url.username_end_ = url.password_begin_ = url.password_end_ =
      url.host_begin_ = url.host_end_ = here();
  if (parts.host) {
    href.append("//");
    url.username_begin_ = here();
    href.append(parts.username);
    url.username_end_ = url.password_begin_ = url.password_end_ = here();
    if (!parts.password.empty()) {
      href.push_back(':');
      url.password_begin_ = here();
      href.append(parts.password);
      url.password_end_ = here();
    }
    if (!parts.username.empty() || !parts.password.empty())
      href.push_back('@');
    url.host_begin_ = here();
    href.append(*parts.host);
    url.host_end_ = here();
    if (parts.port) {
      href.push_back(':');
      href.append(std::to_string(*parts.port));
    }
    url.has_host_ = true;
    url.port_ = parts.port;
  } else if (!parts.opaque_path && parts.path.starts_with("//")) {
    // Without a host, a path that begins with an empty segment would read as a host.
    href.append("/.");
  }
  url.path_begin_ = here();
  href.append(parts.path);
  url.opaque_path_ = parts.opaque_path;
  if (parts.query) {
    url.query_begin_ = here();
    href.push_back('?');
    href.append(*parts.query);
  }
  if (parts.fragment) {
    url.fragment_begin_ = here();
    href.push_back('#');
    href.append(*parts.fragment);
  }
  return url;
}

}  // namespace kg::url
