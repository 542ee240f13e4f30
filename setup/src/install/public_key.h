// The maker's Minisign public key, built in from the KG_MINISIGN_PUBLIC_KEY build setting.
#pragma once

#include <string_view>

namespace kg::setup {

// The Base64 of the maker's whole Minisign public-key file (its comment line and its key line).
std::string_view minisign_public_key_text();

}  // namespace kg::setup
