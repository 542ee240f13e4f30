/*
 * Builds the context from the embedded icon group, or from an empty or damaged one, and checks
 * each part against the program's constants. It covers the configuration, the directive list of
 * the content security policy, the product record, the 32×32 default window icon and the six
 * images of the icon group. built_context passes no page files, since none of these checks reads
 * them.
 */
#include "setup/config/generated_context.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/shell/policy/icon_group.h"
#include "setup/config/app_constants.h"
#include "setup/config/icon_group_data.h"

namespace kg::setup {
namespace {

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in functions
// returning void, and this helper returns the context.
shell::AppContext built_context(std::span<const std::uint8_t> icon_group) {
  auto context = generated_context(nullptr, icon_group);
  EXPECT_TRUE(context) << context.error();
  return std::move(context).value();
}

TEST(GeneratedContext, HoldsTheConfiguration) {
  const shell::AppConfig config = built_context(embedded_icon_group()).config;
  EXPECT_EQ(config.product_name, "KesselGrint Setup");
  EXPECT_EQ(config.version, "1.0.0");
  EXPECT_EQ(config.identifier, "com.kesselgrint.setup");
  // The lengths pin the exact texts, so a stray character in a constant fails here even if a
  // visual check would miss it.
  EXPECT_EQ(config.identifier.size(), 21u);
  EXPECT_FALSE(config.development_content_security_policy);
  EXPECT_EQ(config.development_server_address, "http://localhost:1420/");
  EXPECT_EQ(config.development_server, (shell::PageAddress{"http", "localhost", 1420}));
  EXPECT_EQ(config.frontend_folder, "../dist");
  EXPECT_EQ(config.packaging_icons,
            (std::vector<std::filesystem::path>{"../desktop/icons/32x32.png",
                                                "../desktop/icons/128x128.png",
                                                "../desktop/icons/icon.ico"}));
}

TEST(GeneratedContext, ContentSecurityPolicyIsFiveDirectivesWithoutFinalSemicolon) {
  const std::string policy = built_context(embedded_icon_group()).config.content_security_policy;
  EXPECT_EQ(policy,
            "default-src 'self'; img-src 'self' data:; connect-src 'self' ipc: "
            "http://ipc.localhost; style-src 'self' 'unsafe-inline'; font-src 'self' data:");
  // The policy is 143 characters long. The loop below splits it on "; " and keeps the first word
  // of each directive.
  EXPECT_EQ(policy.size(), 143u);
  std::vector<std::string> directives;
  // Each pass finds the next "; " or, failing that, the end. Past the last directive, end is 143
  // and start becomes 145, which ends the loop. A final semicolon would leave an extra, empty
  // directive in the list.
  for (std::size_t start = 0; start <= policy.size();) {
    const auto end = std::min(policy.find("; ", start), policy.size());
    const std::string directive = policy.substr(start, end - start);
    directives.push_back(directive.substr(0, directive.find(' ')));
    start = end + 2;
  }
  EXPECT_EQ(directives, (std::vector<std::string>{"default-src", "img-src", "connect-src",
                                                  "style-src", "font-src"}));
  EXPECT_NE(policy.back(), ';');
}

TEST(GeneratedContext, HoldsTheProductRecord) {
  const shell::AppContext context = built_context(embedded_icon_group());
  const shell::ProductInfo& product = context.product;
  EXPECT_EQ(product.name, context.config.product_name);
  // The version is 1.0.0, and the two trailing members of SemanticVersion are empty.
  EXPECT_EQ(product.version, (shell::SemanticVersion{1, 0, 0, {}, {}}));
  EXPECT_EQ(product.authors, "");
  EXPECT_EQ(product.description, "KesselGrint Setup - downloads and installs KesselGrint");
  EXPECT_EQ(product.description.size(), 54u);
  EXPECT_EQ(product.package_name, "kesselgrint-setup");
  EXPECT_EQ(product.name.size(), 17u);
}

TEST(GeneratedContext, ReadsTheDefaultWindowIconAtTheLargeIconSize) {
  const auto icon = built_context(embedded_icon_group()).default_window_icon;
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width, 32u);
  EXPECT_EQ(icon->height, 32u);
  // 32 × 32 pixels × 4 RGBA bytes = 4096.
  ASSERT_EQ(icon->rgba.size(), 4096u);
  // The logo's rounded corner is transparent; its centre is opaque.
  EXPECT_EQ(icon->rgba[3], 0);
  // (16 * 32 + 16) * 4 + 3 = 2115, the alpha byte of the pixel at row 16, column 16.
  EXPECT_EQ(icon->rgba[(16 * 32 + 16) * 4 + 3], 255);
}

TEST(GeneratedContext, GoesOnWithoutAnIconWhenTheIconCannotBeRead) {
  // A six-byte group that the icon reader cannot turn into an image. The empty span is the other
  // failing case.
  const std::vector<std::uint8_t> broken = {0, 0, 1, 0, 1, 0};
  for (std::span<const std::uint8_t> group :
       {std::span<const std::uint8_t>(), std::span<const std::uint8_t>(broken)}) {
    const shell::AppContext context = built_context(group);
    EXPECT_FALSE(context.default_window_icon);
    EXPECT_EQ(context.config.product_name, "KesselGrint Setup");
    // Even without an icon, the rest of the context is complete: 11 permission sets and the 95
    // grant entries.
    EXPECT_EQ(context.permissions.size(), 11u);
    EXPECT_EQ(context.grant.allowed.size(), 95u);
  }
}

TEST(EmbeddedIconGroup, HoldsSixRgbaPngImagesOfTheLogo) {
  auto images = shell::read_icon_group(embedded_icon_group());
  ASSERT_TRUE(images) << images.error();
  // Images must appear in the order of kIconSizes, from 16 up to 256.
  ASSERT_EQ(images->size(), kIconSizes.size());
  for (std::size_t i = 0; i < images->size(); ++i) {
    const shell::IconGroupImage& image = (*images)[i];
    const auto size = static_cast<std::uint32_t>(kIconSizes[i]);
    EXPECT_EQ(image.width, size);
    EXPECT_EQ(image.height, size);
    // In an icon directory entry, a colour count of 0 means the image has no palette.
    EXPECT_EQ(image.colours, 0);
    EXPECT_EQ(image.planes, 1);
    EXPECT_EQ(image.bits_per_pixel, 32);
    ASSERT_GT(image.data.size(), 26u);
    // 'P' is the second byte of the PNG signature. Offsets 24 and 25 are the IHDR bit depth and
    // colour type, which follow the 8-byte signature, chunk length, chunk type, width and height.
    // That is why at least 27 bytes are required.
    EXPECT_EQ(image.data[1], 'P');
    EXPECT_EQ(image.data[24], 8) << "bit depth";
    EXPECT_EQ(image.data[25], 6) << "colour type: red, green, blue, alpha";
  }
}

}  // namespace
}  // namespace kg::setup
