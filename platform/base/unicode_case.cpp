/*
 * Lowercases or uppercases UTF-8 text by converting it to an ICU UnicodeString, applying ICU's
 * full case mapping under the root locale, and converting the result back to UTF-8.
 */
#include "platform/base/unicode_case.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace kg {
namespace {

template <class Map>
std::string map_case(std::string_view utf8, Map map) {
  // ICU's StringPiece takes an int32_t length, hence the cast.
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  map(text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace

std::string to_lower(std::string_view utf8) {
  return map_case(utf8, [](icu::UnicodeString& t) { t.toLower(icu::Locale::getRoot()); });
}

std::string to_upper(std::string_view utf8) {
  return map_case(utf8, [](icu::UnicodeString& t) { t.toUpper(icu::Locale::getRoot()); });
}

}  // namespace kg
