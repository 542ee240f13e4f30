/*
 * Describes an install folder for the page. Each check first finds the nearest existing directory
 * and then asks for free space, runs a write probe and finds the drive. JSON output is built by
 * hand.
 */
#include "setup/src/locations/location_info.h"

#include "platform/base/utf.h"
#include "platform/os/files.h"
#include "setup/src/locations/drive.h"

namespace kg::setup {

std::optional<std::string> nearest_existing_dir(const std::string& path, os::PathStyle style) {
  std::optional<std::string> candidate = path;
  while (candidate) {
    // An entry that is missing, unreadable or not a directory is passed over. The loop ends when
    // parent_path gives none.
    auto kind = os::entry_kind(*candidate);
    if (kind && *kind == os::EntryKind::directory)
      return candidate;
    candidate = os::parent_path(*candidate, style);
  }
  return std::nullopt;
}

bool write_test(const std::string& path) {
  const std::optional<std::string> dir = nearest_existing_dir(path);
  if (!dir)
    return false;
  // The probe is made in the existing ancestor, so nothing is created along the missing part of
  // the path.
  const std::string file = os::join_path(*dir, kWriteTestFileName);
  const bool created = os::create_empty_file(file).ok();
  (void)os::remove_file(file);
  return created;
}

LocationInfo location_info(const std::string& path) {
  LocationInfo info{.path = utf8_lossy(path)};
  if (const std::optional<std::string> dir = nearest_existing_dir(path)) {
    // free stays empty when no directory exists or the query fails.
    if (auto free = os::free_space_for_caller(*dir))
      info.free = *free;
  }
  // write_test and folder_drive each look for the nearest directory again.
  info.writable = write_test(path);
  info.drive = folder_drive(path);
  return info;
}

void append_json_string(std::string_view text, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 0xF]);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

void serialize_location_info(const LocationInfo& info, std::string& out) {
  out += "{\"path\":";
  append_json_string(info.path, out);
  out += ",\"free\":";
  // A missing value is written as null, which is kept apart from a known 0.
  out += info.free ? std::to_string(*info.free) : "null";
  out += ",\"writable\":";
  out += info.writable ? "true" : "false";
  out += ",\"drive\":";
  append_json_string(info.drive, out);
  out += '}';
}

}  // namespace kg::setup
