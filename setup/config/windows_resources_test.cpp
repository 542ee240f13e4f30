// Reads the compiled Windows resource file back and checks the icon group, the manifest and the
// version block against the program's own data.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/base/utf.h"
#include "platform/shell/policy/icon_group.h"
#include "setup/config/app_constants.h"
#include "setup/config/generated_context.h"
#include "setup/config/icon_group_data.h"

namespace kg::setup {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ByteSpan = std::span<const std::uint8_t>;

constexpr std::uint16_t kIconType = 3;
constexpr std::uint16_t kVersionType = 16;
constexpr std::uint16_t kGroupIconType = 14;
constexpr std::uint16_t kManifestType = 24;
// The language identifier of English (United States); find looks up no other language.
constexpr std::uint16_t kEnglishUnitedStates = 0x409;

// Reads `length` bytes at `at` as a little-endian number, folding from the last byte back: bytes
// 0x34, 0x12 with length 2 give 0x1234. `length` must be at most 4 to fit the result.
std::uint32_t le(ByteSpan bytes, std::size_t at, std::size_t length) {
  std::uint32_t value = 0;
  for (std::size_t i = length; i-- > 0;)
    value = value << 8 | bytes[at + i];
  return value;
}

// Rounds up to the next multiple of 4: 33 gives 36, and 36 stays 36.
std::size_t align4(std::size_t offset) {
  return (offset + 3) & ~std::size_t{3};
}

// A UTF-16 text up to its terminating zero; `at` moves past the zero.
std::string utf16_text(ByteSpan bytes, std::size_t& at) {
  const std::size_t start = at;
  // Steps in whole two-byte units, so a zero byte inside a character does not end the text.
  while (le(bytes, at, 2) != 0)
    at += 2;
  std::string text = utf16le_to_utf8(bytes.subspan(start, at - start));
  at += 2;
  return text;
}

// (type, numeric name, language) of one resource of a resource file, with its data.
using ResourceId = std::tuple<std::uint16_t, std::uint16_t, std::uint16_t>;

// The resources of a ".res" file: records of data size, header size, type and name (0xFFFF and a
// number here), data version, memory flags, language, version and characteristics, then the data,
// each record on a 4-byte boundary. The first record is the empty marker of the format.
std::map<ResourceId, Bytes> read_resources(ByteSpan file) {
  std::map<ResourceId, Bytes> resources;
  std::size_t at = 0;
  // 32 bytes is the header of a record with a numeric type and name; a shorter tail cannot hold
  // another record and ends the walk.
  while (at + 32 <= file.size()) {
    const std::uint32_t data_size = le(file, at, 4);
    const std::uint32_t header_size = le(file, at + 4, 4);
    EXPECT_EQ(le(file, at + 8, 2), 0xFFFFu) << "resource type by name";
    const auto type = static_cast<std::uint16_t>(le(file, at + 10, 2));
    EXPECT_EQ(le(file, at + 12, 2), 0xFFFFu) << "resource name as text";
    const auto name = static_cast<std::uint16_t>(le(file, at + 14, 2));
    // Skips the data version at 16 and the memory flags at 20; the language is the two bytes at
    // 22.
    const auto language = static_cast<std::uint16_t>(le(file, at + 22, 2));
    // Leaves out the leading empty record, whose data size and type are both zero.
    if (data_size != 0 || type != 0)
      resources[{type, name, language}] =
          Bytes(file.begin() + at + header_size, file.begin() + at + header_size + data_size);
    // Aligns after the data, so any padding before the next record is skipped.
    at = align4(at + header_size + data_size);
  }
  return resources;
}

// One node of a version block: length, value length, type (1 for text), key, value, children.
struct VersionNode {
  std::string key;
  std::uint16_t type = 0;
  Bytes value;
  std::vector<VersionNode> children;

  // A string value carries its terminating zero, which decoding keeps as a trailing '\0'; it is
  // dropped here.
  std::string text() const {
    std::string decoded = utf16le_to_utf8(value);
    if (!decoded.empty() && decoded.back() == '\0')
      decoded.pop_back();
    return decoded;
  }
  // Returns the first direct child with the key, or null when none has it; deeper levels are not
  // searched.
  const VersionNode* child(std::string_view wanted) const {
    for (const VersionNode& node : children) {
      if (node.key == wanted)
        return &node;
    }
    return nullptr;
  }
};

// Offsets count from the block's start, which lies on a 4-byte boundary.
VersionNode read_version_node(ByteSpan block, std::size_t at) {
  // A node's first field is its total length in bytes, children included, so `end` bounds the
  // child loop.
  const std::size_t end = at + le(block, at, 2);
  const std::size_t value_length = le(block, at + 2, 2);
  VersionNode node;
  node.type = static_cast<std::uint16_t>(le(block, at + 4, 2));
  std::size_t cursor = at + 6;
  node.key = utf16_text(block, cursor);
  cursor = align4(cursor);
  // For text nodes the value length counts UTF-16 units, for binary nodes bytes: "1.0.0" with its
  // zero is 6 units, 12 bytes.
  const std::size_t value_bytes = node.type == 1 ? value_length * 2 : value_length;
  node.value.assign(block.begin() + cursor, block.begin() + cursor + value_bytes);
  cursor = align4(cursor + value_bytes);
  while (cursor < end) {
    node.children.push_back(read_version_node(block, cursor));
    // Advances by each child's own recorded length, aligned, since the recursion does not report
    // where it stopped.
    cursor = align4(cursor + le(block, cursor, 2));
  }
  return node;
}

class WindowsResources : public ::testing::Test {
 protected:
  // Loads the whole compiled file named by KG_WINDOWS_RESOURCES; a file that won't open fails
  // SetUp, and the test body does not run.
  void SetUp() override {
    std::ifstream in(KG_WINDOWS_RESOURCES, std::ios::binary);
    ASSERT_TRUE(in) << KG_WINDOWS_RESOURCES;
    const Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    resources_ = read_resources(file);
  }

  // Only English (United States) resources are looked up; the same type and name under another
  // language is not found.
  const Bytes* find(std::uint16_t type, std::uint16_t name) const {
    const auto found = resources_.find({type, name, kEnglishUnitedStates});
    return found == resources_.end() ? nullptr : &found->second;
  }

  std::map<ResourceId, Bytes> resources_;
};

TEST_F(WindowsResources, HoldsExactlyTheIconsTheGroupTheManifestAndTheVersionBlock) {
  std::vector<ResourceId> ids;
  for (const auto& [id, data] : resources_)
    ids.push_back(id);
  // Listed in the map's order: by type first (3 icons, 14 group, 16 version, 24 manifest), then by
  // name.
  const std::vector<ResourceId> expected = {
      {kIconType, 1, kEnglishUnitedStates},          {kIconType, 2, kEnglishUnitedStates},
      {kIconType, 3, kEnglishUnitedStates},          {kIconType, 4, kEnglishUnitedStates},
      {kIconType, 5, kEnglishUnitedStates},          {kIconType, 6, kEnglishUnitedStates},
      {kGroupIconType, 32512, kEnglishUnitedStates}, {kVersionType, 1, kEnglishUnitedStates},
      {kManifestType, 1, kEnglishUnitedStates},
  };
  EXPECT_EQ(ids, expected);
}

TEST_F(WindowsResources, IconGroupListsTheSixLogoImages) {
  const Bytes* group = find(kGroupIconType, 32512);
  ASSERT_TRUE(group);
  auto embedded = shell::read_icon_group(embedded_icon_group());
  ASSERT_TRUE(embedded);
  // Directory: reserved, type 1, count; 14 bytes per image ending in its icon resource number.
  ASSERT_EQ(group->size(), 6u + 6 * 14);
  EXPECT_EQ(le(*group, 2, 2), 1u);
  EXPECT_EQ(le(*group, 4, 2), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    const std::size_t at = 6 + i * 14;
    const int size = kIconSizes[i];
    // A size byte cannot hold 256, so 256-pixel images are recorded as 0.
    EXPECT_EQ((*group)[at], size == 256 ? 0 : size);
    EXPECT_EQ((*group)[at + 1], size == 256 ? 0 : size);
    EXPECT_EQ((*group)[at + 2], 0) << "colours";
    EXPECT_EQ(le(*group, at + 4, 2), 1u) << "planes";
    EXPECT_EQ(le(*group, at + 6, 2), 32u) << "bits per pixel";
    const auto number = static_cast<std::uint16_t>(le(*group, at + 12, 2));
    // The group's entries name icon resources 1 to 6 in order, matching kIconSizes and the
    // embedded group's images.
    EXPECT_EQ(number, i + 1);
    const Bytes* image = find(kIconType, number);
    ASSERT_TRUE(image);
    // The entry's byte count sits at offset 8 and must equal the size of the icon resource it
    // names.
    EXPECT_EQ(le(*group, at + 8, 4), image->size());
    const ByteSpan same = (*embedded)[i].data;
    EXPECT_EQ(*image, Bytes(same.begin(), same.end()));
  }
}

TEST_F(WindowsResources, ManifestIsTheOneLineOfTheProgram) {
  const Bytes* manifest = find(kManifestType, 1);
  ASSERT_TRUE(manifest);
  const std::string text(manifest->begin(), manifest->end());
  EXPECT_EQ(text, kApplicationManifest);
  EXPECT_EQ(text.size(), 334u);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_EQ(text.find("<?xml"), std::string::npos);
  EXPECT_EQ(text.find("requestedExecutionLevel"), std::string::npos);
}

TEST_F(WindowsResources, VersionBlockAgreesWithTheConfigurationAndProductRecord) {
  const Bytes* block = find(kVersionType, 1);
  ASSERT_TRUE(block);
  const VersionNode root = read_version_node(*block, 0);
  EXPECT_EQ(root.key, "VS_VERSION_INFO");
  // The root's value is the fixed file information: thirteen 4-byte fields, 52 bytes, the first
  // being the signature.
  ASSERT_EQ(root.value.size(), 52u);
  const ByteSpan fixed = root.value;
  EXPECT_EQ(le(fixed, 0, 4), 0xFEEF04BDu) << "signature";

  auto context = generated_context(nullptr, embedded_icon_group());
  ASSERT_TRUE(context);
  const shell::SemanticVersion& version = context->product.version;
  // Each version is stored as two 32-bit halves: major and minor in the high one, patch and the
  // zero fourth part in the low one; 1.0.0 gives 0x00010000 and 0.
  const auto high = static_cast<std::uint32_t>(version.major << 16 | version.minor);
  const auto low = static_cast<std::uint32_t>(version.patch << 16);
  EXPECT_EQ(high, 0x00010000u);
  EXPECT_EQ(low, 0u);
  EXPECT_EQ(le(fixed, 8, 4), high) << "file version";
  EXPECT_EQ(le(fixed, 12, 4), low) << "file version";
  EXPECT_EQ(le(fixed, 16, 4), high) << "product version";
  EXPECT_EQ(le(fixed, 20, 4), low) << "product version";
  EXPECT_EQ(le(fixed, 24, 4), 0x3Fu) << "flags mask";
  EXPECT_EQ(le(fixed, 28, 4), 0u) << "flags";
  EXPECT_EQ(le(fixed, 32, 4), 0x40004u) << "operating system";
  EXPECT_EQ(le(fixed, 36, 4), 1u) << "file type";
  EXPECT_EQ(le(fixed, 40, 4), 0u) << "subtype";
  // Both halves of the file date are zero.
  EXPECT_EQ(le(fixed, 44, 4), 0u) << "date";
  EXPECT_EQ(le(fixed, 48, 4), 0u) << "date";

  const VersionNode* strings = root.child("StringFileInfo");
  ASSERT_TRUE(strings);
  // A single string table, whose name joins language 0000 and code page 04b0.
  ASSERT_EQ(strings->children.size(), 1u);
  const VersionNode& table = strings->children.front();
  EXPECT_EQ(table.key, "000004b0");
  std::vector<std::pair<std::string, std::string>> values;
  for (const VersionNode& value : table.children) {
    EXPECT_EQ(value.type, 1);
    values.emplace_back(value.key, value.text());
  }
  const std::string& name = context->config.product_name;
  EXPECT_EQ(name, context->product.name);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"CompanyName", "kesselgrint"},
      {"FileDescription", name},
      {"FileVersion", context->config.version},
      {"ProductName", name},
      {"ProductVersion", context->config.version},
  };
  EXPECT_EQ(values, expected);
  EXPECT_EQ(name, "KesselGrint Setup");
  EXPECT_EQ(context->config.version, "1.0.0");

  const VersionNode* variables = root.child("VarFileInfo");
  ASSERT_TRUE(variables);
  const VersionNode* translation = variables->child("Translation");
  ASSERT_TRUE(translation);
  // Two little-endian 16-bit values, language 0x0000 and code page 0x04B0, the same pair that the
  // string table's name spells.
  EXPECT_EQ(translation->value, (Bytes{0x00, 0x00, 0xB0, 0x04}));
}

}  // namespace
}  // namespace kg::setup
