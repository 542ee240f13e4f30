// Build-time writer of the executable's resources:
//   write_build_resources <icons folder> <output folder>
// reads icon-<size>.png for each icon size and writes, into the output folder, the icon group
// "setup.ico", the application manifest "setup.manifest", the resource script "setup.rc" that
// names both, and "icon_group_data.cpp", which builds the icon group into the program.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/base/result.h"
#include "platform/shell/policy/icon_group.h"
#include "setup/config/app_constants.h"
#include "setup/config/resource_script.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// The eight bytes every PNG file starts with; check_png compares the first eight bytes of each
// image against them.
constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// In the PNG header, colour type 6 is truecolour with an alpha channel.
constexpr std::uint8_t kRgbaColourType = 6;

// Reads the whole file as bytes. Only a failed open is an error, so an empty file gives an empty
// vector.
kg::Result<Bytes> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return kg::fail("cannot read " + path.string());
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream state is checked only after close, because buffered bytes reach the disk at the
// flush. A failed open, write or flush therefore all surface here as one error.
kg::Status write_file(const fs::path& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  out.close();
  if (!out)
    return kg::fail("cannot write " + path.string());
  return {};
}

// Reads four bytes at `at`, most significant first. For example, bytes 00 00 01 00 give 256. The
// caller must make sure `at + 3` is inside the vector.
std::uint32_t big_endian(const Bytes& bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
         std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

// A PNG of `size` x `size` pixels, 8 bits per channel, red, green, blue and alpha.
kg::Status check_png(const fs::path& path, const Bytes& png, int size) {
  // Signature, then the header chunk: length, "IHDR", width, height, bit depth, colour type.
  if (png.size() < 26 ||
      !std::equal(std::begin(kPngSignature), std::end(kPngSignature), png.begin()) ||
      std::string(png.begin() + 12, png.begin() + 16) != "IHDR") {
    return kg::fail(path.string() + " is not a PNG image");
  }
  // The header layout puts width at offset 16 (8 signature bytes plus 4 length bytes plus 4 for
  // "IHDR"), height at 20, bit depth at 24 and colour type at 25. That is why 26 bytes is the
  // minimum length.
  const auto wanted = static_cast<std::uint32_t>(size);
  if (big_endian(png, 16) != wanted || big_endian(png, 20) != wanted || png[24] != 8 ||
      png[25] != kRgbaColourType) {
    return kg::fail(path.string() + " is not an 8-bit RGBA image of " + std::to_string(size) +
                    " x " + std::to_string(size) + " pixels");
  }
  return {};
}

// Emits the group as a C++ byte array of decimal values, each followed by a comma, which C++
// initializers allow even after the last one. A group of 20 bytes gives a line of 16 values and
// then a line of 4.
std::string icon_group_source(const Bytes& group) {
  std::string source =
      "// Written by write_build_resources from the icon images.\n"
      "#include \"setup/config/icon_group_data.h\"\n\n"
      "namespace kg::setup {\nnamespace {\n\nconstexpr std::uint8_t kIconGroup[] = {";
  for (std::size_t i = 0; i < group.size(); ++i) {
    // Bytes 0, 16, 32 and so on start a new indented line; every other byte is preceded by a
    // space.
    source += i % 16 == 0 ? "\n    " : " ";
    source += std::to_string(group[i]) + ",";
  }
  source +=
      "\n};\n\n}  // namespace\n\nstd::span<const std::uint8_t> embedded_icon_group() {\n"
      "  return kIconGroup;\n}\n\n}  // namespace kg::setup\n";
  return source;
}

// Every image is read and checked, and the resource script is built, before the output folder is
// created. A missing or malformed image therefore fails before anything is written.
kg::Status write_resources(const fs::path& icons, const fs::path& out) {
  std::vector<Bytes> pngs;
  for (int size : kg::setup::kIconSizes) {
    const fs::path path = icons / ("icon-" + std::to_string(size) + ".png");
    auto png = read_file(path);
    if (!png)
      return kg::fail(png.error());
    if (auto checked = check_png(path, *png, size); !checked)
      return checked;
    pngs.push_back(std::move(*png));
  }
  std::vector<kg::shell::IconGroupImage> images;
  for (std::size_t i = 0; i < pngs.size(); ++i) {
    // pngs was filled in kIconSizes order, so index i pairs each image with its own size.
    const auto size = static_cast<std::uint32_t>(kg::setup::kIconSizes[i]);
    images.push_back({size, size, 0, 1, 32, pngs[i]});
  }
  const Bytes group = kg::shell::write_icon_group(images);

  auto script = kg::setup::resource_script("setup.ico", "setup.manifest");
  if (!script)
    return kg::fail(script.error());
  // Creates missing parent folders too; a folder that already exists is not an error.
  fs::create_directories(out);
  // The files are written in this order. A failed write stops the loop there, and the files
  // written before it stay on disk.
  for (const auto& [name, content] : {
           std::pair<std::string, std::string>{"setup.ico",
                                               std::string(group.begin(), group.end())},
           {"setup.manifest", std::string(kg::setup::kApplicationManifest)},
           {"setup.rc", *script},
           {"icon_group_data.cpp", icon_group_source(group)},
       }) {
    if (auto written = write_file(out / name, content); !written)
      return written;
  }
  return {};
}

}  // namespace

// Exits with 2 for a wrong argument count, 1 when reading, checking or writing fails, and 0 on
// success.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: write_build_resources <icons folder> <output folder>\n");
    return 2;
  }
  if (auto written = write_resources(argv[1], argv[2]); !written) {
    std::fprintf(stderr, "write_build_resources: %s\n", written.error().c_str());
    return 1;
  }
  return 0;
}
