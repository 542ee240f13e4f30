/*
 * Round-trips two images through write_icon_group and read_icon_group, checks that damaged files
 * are refused, and walks best_icon_image through a table of requested sizes.
 */
#include "platform/shell/policy/icon_group.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace kg::shell {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A 32-bit, one-plane image with no colour count; its span views `data`, which must outlive the
// returned image.
IconGroupImage image(std::uint32_t width, std::uint32_t height, const Bytes& data) {
  return {width, height, 0, 1, 32, data};
}

TEST(IconGroup, WritesAndReadsBackTheDirectory) {
  const Bytes small = {1, 2, 3};
  const Bytes large = {4, 5, 6, 7, 8};
  const Bytes file = write_icon_group({image(16, 16, small), image(256, 256, large)});
  // A 6-byte header, two 16-byte entries, then 3 and 5 data bytes: 46 in all.
  ASSERT_EQ(file.size(), 6u + 2 * 16 + 3 + 5);
  EXPECT_EQ((Bytes(file.begin(), file.begin() + 6)), (Bytes{0, 0, 1, 0, 2, 0}));
  // 256 is stored as 0.
  EXPECT_EQ(file[6 + 16], 0);
  EXPECT_EQ(file[6 + 16 + 1], 0);

  auto images = read_icon_group(file);
  ASSERT_TRUE(images) << images.error();
  ASSERT_EQ(images->size(), 2u);
  EXPECT_EQ((*images)[0].width, 16u);
  EXPECT_EQ((*images)[1].width, 256u);
  EXPECT_EQ((*images)[1].height, 256u);
  EXPECT_EQ((*images)[1].planes, 1);
  EXPECT_EQ((*images)[1].bits_per_pixel, 32);
  EXPECT_EQ(Bytes((*images)[0].data.begin(), (*images)[0].data.end()), small);
  EXPECT_EQ(Bytes((*images)[1].data.begin(), (*images)[1].data.end()), large);
}

TEST(IconGroup, RefusesBrokenGroups) {
  Bytes good = write_icon_group({image(16, 16, {1, 2, 3})});
  Bytes wrong_type = good;
  wrong_type[2] = 2;
  Bytes empty = {0, 0, 1, 0, 0, 0};
  // 20 bytes cut the single entry short, since it needs 6 + 16 = 22; cut_data drops the last data
  // byte so the image runs past the end; far_offset sets the offset's top byte, pointing far
  // beyond the file.
  Bytes cut_directory(good.begin(), good.begin() + 20);
  Bytes cut_data(good.begin(), good.end() - 1);
  Bytes far_offset = good;
  far_offset[6 + 15] = 0x80;
  for (const Bytes& file : {Bytes{}, wrong_type, empty, cut_directory, cut_data, far_offset})
    EXPECT_FALSE(read_icon_group(file)) << file.size();
  EXPECT_TRUE(read_icon_group(good));
}

TEST(IconGroup, PicksTheImageThatFitsBest) {
  const Bytes none;
  const std::vector<IconGroupImage> images = {image(16, 16, none), image(24, 24, none),
                                              image(48, 48, none), image(256, 256, none)};
  struct Case {
    IconSize size;
    std::uint32_t chosen_width;
  };
  // 32 x 20 gives 48 as the smallest image covering both directions, and 20 x 100 gives 256
  // because only it is tall enough.
  const Case cases[] = {
      {{24, 24}, 24},    {{32, 32}, 48}, {{16, 16}, 16},   {{8, 8}, 16},
      {{300, 300}, 256}, {{32, 20}, 48}, {{20, 100}, 256},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(best_icon_image(images, c.size).width, c.chosen_width)
        << c.size.width << " x " << c.size.height;
  }
}

}  // namespace
}  // namespace kg::shell
