// Texts joined at compile time, so that a text made of others names each part once:
//
//   inline constexpr std::string_view kScheme = "https://";
//   inline constexpr std::string_view kHost = "example.org";
//   inline constexpr std::string_view kSite = kg::joined_text<kScheme, kHost>;  //
//   "https://example.org"
//
// Each part is a constexpr std::string_view with static storage; the joined text lives in one
// static array of its own.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace kg {
namespace joined_text_detail {

template <const std::string_view&... Parts>
struct Joined {
  static constexpr std::size_t kSize = (Parts.size() + ... + 0);
  static constexpr std::array<char, kSize> kChars = [] {
    std::array<char, kSize> chars{};
    auto out = chars.begin();
    ((out = std::copy(Parts.begin(), Parts.end(), out)), ...);
    return chars;
  }();
};

}  // namespace joined_text_detail

template <const std::string_view&... Parts>
inline constexpr std::string_view joined_text{joined_text_detail::Joined<Parts...>::kChars.data(),
                                              joined_text_detail::Joined<Parts...>::kSize};

}  // namespace kg
