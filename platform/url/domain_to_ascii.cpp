// UTS #46 comes from ICU's implementation, whose converter is created once and only read after.
#include "platform/url/domain_to_ascii.h"

#include <unicode/uidna.h>

#include <algorithm>
#include <array>

#include "platform/base/ascii.h"

namespace kg::url {
namespace {

constexpr std::string_view kInvalidName = "invalid international domain name";

// ICU reports these too; URL hosts allow them (no hyphen rules, no DNS length limits).
constexpr std::uint32_t kAllowedErrors =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

// The static local is initialised once, even with concurrent callers. A failed open is cached as
// null, so every later conversion fails with kInvalidName rather than retrying.
const UIDNA* converter() {
  static const UIDNA* const instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    const UIDNA* idna =
        uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                            UIDNA_NONTRANSITIONAL_TO_UNICODE,
                        &status);
    return U_SUCCESS(status) ? idna : nullptr;
  }();
  return instance;
}

Result<std::string> uts46_to_ascii(std::string_view domain) {
  const UIDNA* idna = converter();
  if (idna == nullptr)
    return fail(std::string(kInvalidName));
  // This is a first guess at the output size. If ICU needs more, it reports the length it
  // requires.
  std::string out(domain.size() * 2 + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const std::int32_t length =
        uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<std::int32_t>(domain.size()),
                               out.data(), static_cast<std::int32_t>(out.size()), &info, &status);
    // On overflow `length` is the required size, so the second attempt gets a buffer exactly that
    // big; if it overflows again, the loop ends in the failure below.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(static_cast<std::size_t>(length));
      continue;
    }
    // Errors in kAllowedErrors are tolerated, so empty labels and over-long labels or names still
    // pass; any other reported error fails.
    if (U_FAILURE(status) || (info.errors & ~kAllowedErrors) != 0)
      return fail(std::string(kInvalidName));
    out.resize(static_cast<std::size_t>(length));
    return out;
  }
  return fail(std::string(kInvalidName));
}

// The forbidden bytes are the controls 0x00 to 0x1F, DEL and the listed characters. '%' is among
// them, so a domain still holding a percent-escape is refused.
constexpr std::array<bool, 256> kForbiddenInDomain = [] {
  std::array<bool, 256> forbidden{};
  for (unsigned c = 0; c <= 0x1F; ++c)
    forbidden[c] = true;
  forbidden[0x7F] = true;
  for (const char c : std::string_view(" #%/:<>?@[\\]^|"))
    forbidden[static_cast<unsigned char>(c)] = true;
  return forbidden;
}();

bool is_forbidden_in_domain(char c) {
  return kForbiddenInDomain[static_cast<unsigned char>(c)];
}

}  // namespace

Result<std::string> domain_to_ascii(std::string_view domain) {
  std::string result;
  // ASCII text skips UTS #46 entirely and is only lower-cased, so "Example.COM" becomes
  // "example.com".
  if (ascii::is_ascii(domain)) {
    result.assign(domain);
    for (char& c : result)
      c = ascii::to_lower(c);
  } else {
    auto converted = uts46_to_ascii(domain);
    if (!converted)
      return converted;
    result = std::move(*converted);
  }
  // Empty input reaches this check through the ASCII branch and fails here.
  if (result.empty())
    return fail(std::string(kInvalidName));
  if (std::any_of(result.begin(), result.end(), is_forbidden_in_domain))
    return fail(std::string("invalid domain character"));
  return result;
}

}  // namespace kg::url
