/*
 * Checks the icon helpers on small hand-made buffers, including trailing partial pixels, short
 * masks, and whether the mask callback runs.
 */
#include "platform/shell/policy/window_icon.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace kg::shell {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(WindowIcon, ReplacesLargeIconMetricsBelowOneBy32Independently) {
  struct Case {
    int width;
    int height;
    IconSize size;
  };
  const Case cases[] = {
      {32, 32, {32, 32}}, {0, 48, {32, 48}}, {48, 0, {48, 32}},
      {-1, -7, {32, 32}}, {1, 1, {1, 1}},    {64, 40, {64, 40}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(large_icon_size(c.width, c.height), c.size) << c.width << " x " << c.height;
}

TEST(WindowIcon, TakesAlphaFromTheMaskOnlyWhenTheColourHasNone) {
  // 2 x 2, blue-green-red-alpha, no alpha anywhere.
  const Bytes colour = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0};
  // The mask pixels' first bytes are 0, 255, 0 and 1, so the alphas become 255, 0, 255 and 0; the
  // other mask bytes are ignored.
  const Bytes mask = {0, 0, 0, 0, 255, 255, 255, 0, 0, 9, 9, 9, 1, 0, 0, 0};
  int mask_reads = 0;
  auto pixels = icon_pixels(colour, [&]() -> Result<Bytes> {
    ++mask_reads;
    return mask;
  });
  ASSERT_TRUE(pixels);
  EXPECT_EQ(mask_reads, 1);
  EXPECT_EQ(*pixels, (Bytes{3, 2, 1, 255, 6, 5, 4, 0, 9, 8, 7, 255, 12, 11, 10, 0}));

  // One pixel with some alpha: the mask is never read and every alpha stays.
  Bytes translucent = colour;
  translucent[15] = 1;
  pixels = icon_pixels(translucent, [&]() -> Result<Bytes> {
    ++mask_reads;
    return mask;
  });
  ASSERT_TRUE(pixels);
  // Still 1: the single non-zero alpha in byte 15 makes has_alpha true, so read_mask is skipped
  // and every alpha, including that 1, passes through.
  EXPECT_EQ(mask_reads, 1);
  EXPECT_EQ(*pixels, (Bytes{3, 2, 1, 0, 6, 5, 4, 0, 9, 8, 7, 0, 12, 11, 10, 1}));
}

TEST(WindowIcon, MaskWithFewerPixelsLeavesTheRestTransparent) {
  Bytes colour(4 * 3, 0);
  // Seven mask bytes hold one whole pixel, so count is min(3, 1) = 1 and only the first of the
  // three colour pixels gets alpha 255.
  apply_alpha_from_mask(colour, Bytes{0, 0, 0, 0, 0, 0, 0});  // one whole pixel and a partial one
  EXPECT_EQ(colour, (Bytes{0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(WindowIcon, FailedMaskReadFailsTheIcon) {
  auto pixels =
      icon_pixels(Bytes(16, 0), []() -> Result<Bytes> { return fail("mask unreadable"); });
  ASSERT_FALSE(pixels);
  EXPECT_EQ(pixels.error(), "mask unreadable");
}

TEST(WindowIcon, SwapsRedAndBlueOfWholePixelsOnly) {
  Bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  swap_red_and_blue(pixels);
  // Bytes 9 and 10 form no whole pixel and stay put; for the 7-byte has_alpha input only index 3
  // is inspected.
  EXPECT_EQ(pixels, (Bytes{3, 2, 1, 4, 7, 6, 5, 8, 9, 10}));
  EXPECT_FALSE(has_alpha(Bytes{1, 2, 3, 0, 4, 5, 6}));
  EXPECT_TRUE(has_alpha(Bytes{1, 2, 3, 0, 4, 5, 6, 1}));
}

}  // namespace
}  // namespace kg::shell
