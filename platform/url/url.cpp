// The parser is the URL Standard's state machine, run over the bytes of the UTF-8 input. Every
// character it has to recognise is ASCII, and non-ASCII characters are only ever copied or
// percent-encoded as a whole, so working on bytes gives the same result as on code points.
#include "platform/url/url.h"

#include <algorithm>
#include <array>

#include "platform/base/ascii.h"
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

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && ascii::is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && ascii::is_alpha(s[0]) && s[1] == ':';
}

bool starts_with_windows_drive_letter(std::string_view s) {
  return s.size() >= 2 && is_windows_drive_letter(s.substr(0, 2)) &&
         (s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#');
}

bool is_single_dot(std::string_view s) {
  return s == "." || ascii::equals_ignoring_case(s, "%2e");
}

bool is_double_dot(std::string_view s) {
  return s == ".." || ascii::equals_ignoring_case(s, ".%2e") ||
         ascii::equals_ignoring_case(s, "%2e.") || ascii::equals_ignoring_case(s, "%2e%2e");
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

// The parts of an address (the standard's URL record). The parser builds one of strings; a base
// address is read as one of views into its serialization. A list path is kept as its
// serialization: each segment preceded by "/"; the empty string is the empty list.
template <class Text>
struct Record {
  Text scheme;
  Scheme kind = Scheme::other;
  Text username;
  Text password;
  std::optional<Text> host;
  std::optional<std::uint16_t> port;
  Text path;
  bool opaque_path = false;
  std::optional<Text> query;
  std::optional<Text> fragment;

  bool special() const { return kind != Scheme::other; }

  // The first segment of a list path, if any.
  std::optional<std::string_view> first_segment() const {
    if (opaque_path || path.empty())
      return std::nullopt;
    return std::string_view(path).substr(1, std::string_view(path).find('/', 1) - 1);
  }
};

using Parts = Record<std::string>;
using Base = Record<std::string_view>;

std::optional<std::string> copy(const std::optional<std::string_view>& text) {
  return text ? std::optional<std::string>(*text) : std::nullopt;
}

// A set of bytes, for finding the next of them in the input.
class ByteSet {
 public:
  consteval explicit ByteSet(std::string_view bytes) {
    for (const char b : bytes)
      bits_[static_cast<unsigned char>(b)] = true;
  }
  bool contains(char b) const { return bits_[static_cast<unsigned char>(b)]; }

 private:
  std::array<bool, 256> bits_{};
};

// The bytes that some states act on; they pass over all others. Special schemes take "\\" as "/".
constexpr ByteSet kAuthorityStops("@/?#");
constexpr ByteSet kSpecialAuthorityStops("@/?#\\");
constexpr ByteSet kHostStops(":[]/?#");
constexpr ByteSet kSpecialHostStops(":[]/?#\\");
constexpr ByteSet kSegmentEnds("/?#");
constexpr ByteSet kSpecialSegmentEnds("/?#\\");
constexpr ByteSet kQueryEnds("#");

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

// The basic URL parser: one function per state, each called with the code point at the pointer
// (`c`, a byte of the input or kEnd). A state function moves on by setting the state and, where
// the standard says so, moving the pointer back (to read `c` again in the next state) or ahead.
// The states that can fail return false when they do.
class Parser {
 public:
  Parser(std::string_view input, const std::optional<Base>& base) : in_(input), base_(base) {}

  Status run();
  Parts& parts() { return url_; }

 private:
  void scheme_start_state(int c);
  void scheme_state(int c);
  bool no_scheme_state(int c);
  void special_relative_or_authority_state(int c);
  void path_or_authority_state(int c);
  void relative_state(int c);
  void relative_slash_state(int c);
  void special_authority_slashes_state(int c);
  void special_authority_ignore_slashes_state(int c);
  bool authority_state(int c);
  bool host_state(int c);
  bool port_state(int c);
  void file_state(int c);
  void file_slash_state(int c);
  bool file_host_state(int c);
  // Parses the host text and takes it as the address's host.
  bool take_host(std::string_view text);
  void path_start_state(int c);
  void path_state(int c);
  void opaque_path_state(int c);
  void query_state(int c);
  void fragment_state(int c);

  // Records why the input is no valid address; false, for the state function to return.
  bool failure(std::string error) {
    error_ = std::move(error);
    return false;
  }
  // True when `c` ends an authority, a host, a port or a path segment.
  bool ends_part(int c) const {
    return c == kEnd || c == '/' || c == '?' || c == '#' || (url_.special() && c == '\\');
  }
  bool next_is(char expected) const {
    return p_ + 1 < size() && in_[static_cast<std::size_t>(p_ + 1)] == expected;
  }
  std::ptrdiff_t size() const { return static_cast<std::ptrdiff_t>(in_.size()); }
  std::string_view slice(std::ptrdiff_t begin, std::ptrdiff_t end) const {
    return in_.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
  }
  // The input from the pointer on.
  std::string_view remaining() const { return slice(p_, size()); }
  // Where the next of the `stops` bytes after the pointer is, or the end of the input. States
  // that act on a few bytes only pass over the others in one go: they take the pointer to just
  // before that place.
  std::ptrdiff_t next_of(const ByteSet& stops) const {
    const auto at =
        std::find_if(in_.begin() + p_ + 1, in_.end(), [&](char b) { return stops.contains(b); });
    return at - in_.begin();
  }
  void skip_to_next_of(const ByteSet& stops) { p_ = next_of(stops) - 1; }
  // Appends the input from the pointer up to `end`, encoded, and leaves the pointer on the last
  // byte appended.
  void copy_until(std::ptrdiff_t end, std::string& out, EncodeSet set) {
    append_encoded(out, slice(p_, end), set);
    p_ = end - 1;
  }

  void start_query() {
    url_.query.emplace();
    state_ = State::query;
  }
  void start_fragment() {
    url_.fragment.emplace();
    state_ = State::fragment;
  }
  void take_authority_from_base() {
    url_.username.assign(base_->username);
    url_.password.assign(base_->password);
    url_.host = copy(base_->host);
    url_.port = base_->port;
  }
  void take_path_and_query_from_base() {
    url_.path.assign(base_->path);
    url_.query = copy(base_->query);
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

  std::string_view in_;
  const std::optional<Base>& base_;
  Parts url_;
  std::string buffer_;
  State state_ = State::scheme_start;
  // The pointer: the index of the byte being read.
  std::ptrdiff_t p_ = 0;
  // Where the authority, host or port text being read began.
  std::ptrdiff_t mark_ = 0;
  bool at_sign_seen_ = false;
  bool password_token_seen_ = false;
  bool inside_brackets_ = false;
  std::uint32_t port_ = 0;
  bool port_digits_ = false;
  std::string error_;
};

Status Parser::run() {
  for (p_ = 0;; ++p_) {
    const int c =
        p_ < size() ? static_cast<unsigned char>(in_[static_cast<std::size_t>(p_)]) : kEnd;
    bool ok = true;
    switch (state_) {
      case State::scheme_start:
        scheme_start_state(c);
        break;
      case State::scheme:
        scheme_state(c);
        break;
      case State::no_scheme:
        ok = no_scheme_state(c);
        break;
      case State::special_relative_or_authority:
        special_relative_or_authority_state(c);
        break;
      case State::path_or_authority:
        path_or_authority_state(c);
        break;
      case State::relative:
        relative_state(c);
        break;
      case State::relative_slash:
        relative_slash_state(c);
        break;
      case State::special_authority_slashes:
        special_authority_slashes_state(c);
        break;
      case State::special_authority_ignore_slashes:
        special_authority_ignore_slashes_state(c);
        break;
      case State::authority:
        ok = authority_state(c);
        break;
      case State::host:
        ok = host_state(c);
        break;
      case State::port:
        ok = port_state(c);
        break;
      case State::file:
        file_state(c);
        break;
      case State::file_slash:
        file_slash_state(c);
        break;
      case State::file_host:
        ok = file_host_state(c);
        break;
      case State::path_start:
        path_start_state(c);
        break;
      case State::path:
        path_state(c);
        break;
      case State::opaque_path:
        opaque_path_state(c);
        break;
      case State::query:
        query_state(c);
        break;
      case State::fragment:
        fragment_state(c);
        break;
    }
    if (!ok)
      return fail(std::move(error_));
    if (p_ >= size())
      return {};
  }
}

// An address starts with a letter when it may have a scheme.
void Parser::scheme_start_state(int c) {
  if (ascii::is_alpha(c)) {
    buffer_.push_back(ascii::to_lower(c));
    state_ = State::scheme;
  } else {
    state_ = State::no_scheme;
    --p_;
  }
}

// Reads the scheme up to its ":" and picks the state for what follows; without a ":" the address
// has no scheme and is read again from its start.
void Parser::scheme_state(int c) {
  if (ascii::is_alphanumeric(c) || c == '+' || c == '-' || c == '.') {
    buffer_.push_back(ascii::to_lower(c));
  } else if (c == ':') {
    url_.scheme = std::move(buffer_);
    buffer_.clear();
    url_.kind = scheme_kind(url_.scheme);
    if (url_.kind == Scheme::file) {
      state_ = State::file;
    } else if (url_.special() && base_ && base_->kind == url_.kind) {
      state_ = State::special_relative_or_authority;
    } else if (url_.special()) {
      state_ = State::special_authority_slashes;
    } else if (next_is('/')) {
      state_ = State::path_or_authority;
      ++p_;
    } else {
      url_.opaque_path = true;
      state_ = State::opaque_path;
    }
  } else {
    buffer_.clear();
    state_ = State::no_scheme;
    p_ = -1;
  }
}

// A relative address: needs a base; against an opaque-path base only a fragment may follow.
bool Parser::no_scheme_state(int c) {
  if (!base_ || (base_->opaque_path && c != '#'))
    return failure("relative URL without a base");
  if (base_->opaque_path) {
    url_.scheme.assign(base_->scheme);
    url_.kind = base_->kind;
    url_.path.assign(base_->path);
    url_.opaque_path = true;
    url_.query = copy(base_->query);
    start_fragment();
  } else {
    state_ = base_->kind == Scheme::file ? State::file : State::relative;
    --p_;
  }
  return true;
}

// After a special scheme that matches the base's: "//" starts an authority, anything else is
// relative to the base.
void Parser::special_relative_or_authority_state(int c) {
  if (c == '/' && next_is('/')) {
    state_ = State::special_authority_ignore_slashes;
    ++p_;
  } else {
    state_ = State::relative;
    --p_;
  }
}

// After "scheme:/" of a non-special scheme: a second "/" starts an authority, else a path.
void Parser::path_or_authority_state(int c) {
  if (c == '/') {
    state_ = State::authority;
    mark_ = p_ + 1;
  } else {
    state_ = State::path;
    --p_;
  }
}

// Takes the base's scheme and, unless a slash follows, its authority, path and query, which the
// rest of the input then replaces or extends.
void Parser::relative_state(int c) {
  url_.scheme.assign(base_->scheme);
  url_.kind = base_->kind;
  if (c == '/' || (url_.special() && c == '\\')) {
    state_ = State::relative_slash;
    return;
  }
  take_authority_from_base();
  take_path_and_query_from_base();
  if (c == '?') {
    start_query();
  } else if (c == '#') {
    start_fragment();
  } else if (c != kEnd) {
    url_.query.reset();
    shorten_path();
    state_ = State::path;
    --p_;
  }
}

// After one slash of a relative address: a second one starts an authority; otherwise the path
// is absolute and the base's authority stays.
void Parser::relative_slash_state(int c) {
  if (url_.special() && (c == '/' || c == '\\')) {
    state_ = State::special_authority_ignore_slashes;
  } else if (c == '/') {
    state_ = State::authority;
    mark_ = p_ + 1;
  } else {
    take_authority_from_base();
    state_ = State::path;
    --p_;
  }
}

// Expects the "//" after a special scheme, going on without it too.
void Parser::special_authority_slashes_state(int c) {
  state_ = State::special_authority_ignore_slashes;
  if (c == '/' && next_is('/'))
    ++p_;
  else
    --p_;
}

// Skips any further slashes and backslashes before the authority.
void Parser::special_authority_ignore_slashes_state(int c) {
  if (c != '/' && c != '\\') {
    state_ = State::authority;
    mark_ = p_;
    --p_;
  }
}

// Reads up to the end of the authority; each "@" turns the text before it into the username and
// password (the last "@" wins, earlier ones are kept encoded); then the host is read from the
// mark on.
bool Parser::authority_state(int c) {
  if (c == '@') {
    if (at_sign_seen_)
      (password_token_seen_ ? url_.password : url_.username).append("%40");
    at_sign_seen_ = true;
    for (const char b : slice(mark_, p_)) {
      if (b == ':' && !password_token_seen_) {
        password_token_seen_ = true;
        continue;
      }
      append_encoded(password_token_seen_ ? url_.password : url_.username,
                     static_cast<unsigned char>(b), EncodeSet::userinfo);
    }
    mark_ = p_ + 1;
  } else if (ends_part(c)) {
    if (at_sign_seen_ && mark_ == p_)
      return failure("empty host");
    p_ = mark_ - 1;
    state_ = State::host;
  } else {
    skip_to_next_of(url_.special() ? kSpecialAuthorityStops : kAuthorityStops);
  }
  return true;
}

// The host state and the hostname state: reads the host up to a ":" outside brackets (a port
// follows) or the end of the authority, and parses it.
bool Parser::host_state(int c) {
  if (c == ':' && !inside_brackets_) {
    if (mark_ == p_)
      return failure("empty host");
    if (!take_host(slice(mark_, p_)))
      return false;
    state_ = State::port;
    return true;
  }
  if (ends_part(c)) {
    if (url_.special() && mark_ == p_)
      return failure("empty host");
    if (!take_host(slice(mark_, p_)))
      return false;
    state_ = State::path_start;
    --p_;
    return true;
  }
  if (c == '[')
    inside_brackets_ = true;
  else if (c == ']')
    inside_brackets_ = false;
  else
    skip_to_next_of(url_.special() ? kSpecialHostStops : kHostStops);
  return true;
}

bool Parser::take_host(std::string_view text) {
  auto host = parse_host(text, !url_.special());
  if (!host)
    return failure(std::move(host).error());
  url_.host = std::move(*host);
  return true;
}

// Reads the decimal port; a port equal to the scheme's default is left out.
bool Parser::port_state(int c) {
  if (ascii::is_digit(c)) {
    port_ = std::min<std::uint32_t>(port_ * 10 + static_cast<std::uint32_t>(c - '0'), 65536);
    port_digits_ = true;
  } else if (ends_part(c)) {
    if (port_digits_) {
      if (port_ > 65535)
        return failure("invalid port number");
      if (default_port(url_.kind) != port_)
        url_.port = static_cast<std::uint16_t>(port_);
    }
    state_ = State::path_start;
    --p_;
  } else {
    return failure("invalid port number");
  }
  return true;
}

// After "file:": a slash leads to the host or path; otherwise the address is relative to a file
// base (keeping its host, and its path unless a drive letter starts the input).
void Parser::file_state(int c) {
  url_.scheme = "file";
  url_.kind = Scheme::file;
  url_.host.emplace();
  if (c == '/' || c == '\\') {
    state_ = State::file_slash;
  } else if (base_ && base_->kind == Scheme::file) {
    url_.host = copy(base_->host);
    take_path_and_query_from_base();
    if (c == '?') {
      start_query();
    } else if (c == '#') {
      start_fragment();
    } else if (c != kEnd) {
      url_.query.reset();
      if (starts_with_windows_drive_letter(remaining()))
        url_.path.clear();
      else
        shorten_path();
      state_ = State::path;
      --p_;
    }
  } else {
    state_ = State::path;
    --p_;
  }
}

// After "file:/": a second slash leads to the host; otherwise the path is absolute, keeping the
// base's host and its drive letter.
void Parser::file_slash_state(int c) {
  if (c == '/' || c == '\\') {
    state_ = State::file_host;
    mark_ = p_ + 1;
    return;
  }
  if (base_ && base_->kind == Scheme::file) {
    url_.host = copy(base_->host);
    const auto first = base_->first_segment();
    if (!starts_with_windows_drive_letter(remaining()) && first &&
        is_normalized_windows_drive_letter(*first)) {
      url_.path.push_back('/');
      url_.path.append(*first);
    }
  }
  state_ = State::path;
  --p_;
}

// Reads the host after "file://"; "localhost" is the empty host.
bool Parser::file_host_state(int c) {
  if (c != kEnd && c != '/' && c != '\\' && c != '?' && c != '#')
    return true;
  const std::string_view text = slice(mark_, p_);
  --p_;
  if (is_windows_drive_letter(text)) {
    // A drive letter right after "file://" is the first path segment, not a host.
    buffer_.assign(text);
    state_ = State::path;
    return true;
  }
  if (text.empty()) {
    url_.host.emplace();
  } else {
    auto host = parse_host(text, false);
    if (!host)
      return failure(std::move(host).error());
    url_.host = *host == "localhost" ? std::string() : std::move(*host);
  }
  state_ = State::path_start;
  return true;
}

// Before the path: skips the slash that starts it; without a special scheme the path may also be
// empty, with a query or fragment right away.
void Parser::path_start_state(int c) {
  if (url_.special()) {
    state_ = State::path;
    if (c != '/' && c != '\\')
      --p_;
  } else if (c == '?') {
    start_query();
  } else if (c == '#') {
    start_fragment();
  } else if (c != kEnd) {
    state_ = State::path;
    if (c != '/')
      --p_;
  }
}

// Collects a segment and, at its end, appends it to the path or resolves it as "." or "..".
void Parser::path_state(int c) {
  if (!ends_part(c)) {
    copy_until(next_of(url_.special() ? kSpecialSegmentEnds : kSegmentEnds), buffer_,
               EncodeSet::path);
    return;
  }
  const bool slash = c == '/' || c == '\\';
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
  if (c == '?')
    start_query();
  else if (c == '#')
    start_fragment();
}

// Copies the opaque path (as in "mailto:...") with controls and non-ASCII characters encoded.
void Parser::opaque_path_state(int c) {
  if (c == '?') {
    start_query();
  } else if (c == '#') {
    start_fragment();
  } else if (c == ' ') {
    // A space just before the query or fragment is encoded so that it survives them being
    // removed.
    url_.path.append(next_is('?') || next_is('#') ? "%20" : " ");
  } else if (c != kEnd) {
    append_encoded(url_.path, static_cast<unsigned char>(c), EncodeSet::c0_control);
  }
}

// Copies the query up to the "#", encoded with the special-query set for special schemes.
void Parser::query_state(int c) {
  if (c == '#')
    start_fragment();
  else if (c != kEnd)
    copy_until(next_of(kQueryEnds), *url_.query,
               url_.special() ? EncodeSet::special_query : EncodeSet::query);
}

// Copies the fragment to the end of the input.
void Parser::fragment_state(int c) {
  if (c != kEnd)
    copy_until(size(), *url_.fragment, EncodeSet::fragment);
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
