/*
 * Builds image XObjects from small PNG and JPEG files and compares them with expected samples, for
 * both PDF/X-4 and PDF/X-1a. The builder's second argument is true for X-1a, where alpha is
 * composited onto white and RGB becomes CMYK; in X-4 alpha becomes a separate soft mask. Raster
 * results are inflated before comparison, while JPEG data kept whole is compared with the input
 * file. The later tests cover decoding errors, the pixel budget that successive decodes share, and
 * the text the object writer receives.
 */
#include "vmr/pdf/image_xobject.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "image_fixtures.hpp"
#include "vmr/pdf/color_conversion.hpp"
#include "vmr/pdf/jpeg_scan.hpp"

namespace vmr::pdf {
namespace {

using test::Bytes;

constexpr auto kFogra = OutputCondition::Fogra39;

// Two RGBA pixels: opaque red, fully transparent black.
Bytes rgba_png() {
  test::PngSpec s;
  s.width = 2;
  s.color_type = 6;
  s.rows = {0, 255, 0, 0, 255, 0, 0, 0, 0};
  return test::make_png(s);
}

// Expected bytes for one pixel, from channels in 0 to 1. They come from the library's own
// conversion, so the tests check the pixel path around it and not the colour values themselves.
Bytes cmyk_bytes(float r, float g, float b) {
  const Cmyk c = rgb_to_cmyk(r, g, b, kFogra);
  const auto q = [](float v) { return static_cast<std::uint8_t>(std::round(255.0f * v)); };
  return {q(c.c), q(c.m), q(c.y), q(c.k)};
}

TEST(ImageXObject, RgbaPngHasASoftMaskOnlyInPdfX4) {
  const auto x4 = build_image_xobject(rgba_png(), false, kFogra);
  ASSERT_TRUE(x4.has_value()) << x4.error().display();
  EXPECT_EQ(x4->color_space, ImageColorSpace::DeviceCmyk);
  EXPECT_FALSE(x4->dct);
  ASSERT_TRUE(x4->smask.has_value());
  EXPECT_EQ(test::inflate_all(*x4->smask), (Bytes{255, 0}));
  Bytes both = cmyk_bytes(1, 0, 0);
  const Bytes black = cmyk_bytes(0, 0, 0);  // not composited in X-4
  both.insert(both.end(), black.begin(), black.end());
  EXPECT_EQ(test::inflate_all(x4->data), both);

  const auto x1a = build_image_xobject(rgba_png(), true, kFogra);
  ASSERT_TRUE(x1a.has_value());
  EXPECT_FALSE(x1a->smask.has_value());
  Bytes composited = cmyk_bytes(1, 0, 0);
  composited.insert(composited.end(), {0, 0, 0, 0});  // transparent is white
  EXPECT_EQ(test::inflate_all(x1a->data), composited);
}

TEST(ImageXObject, GrayStaysGrayAndAlphaCompositesOntoWhiteForX1a) {
  test::PngSpec gray;
  gray.width = 3;
  gray.color_type = 0;
  // The leading 0 is the PNG filter type of the row, and three samples follow it. In the alpha
  // case below, the samples come in pairs of gray and alpha.
  gray.rows = {0, 0, 128, 255};
  for (const bool x1a : {true, false}) {
    const auto image = build_image_xobject(test::make_png(gray), x1a, kFogra);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->color_space, ImageColorSpace::DeviceGray);
    EXPECT_EQ(test::inflate_all(image->data), (Bytes{0, 128, 255}));
    EXPECT_FALSE(image->smask.has_value());
  }
  test::PngSpec with_alpha;
  with_alpha.width = 3;
  with_alpha.color_type = 4;
  with_alpha.rows = {0, 0, 0, 0, 128, 100, 255};
  const auto x1a = build_image_xobject(test::make_png(with_alpha), true, kFogra);
  ASSERT_TRUE(x1a.has_value());
  // alpha 0 gives white; 128 at a = 128/255 gives 0.502 x 0 + 255 x 0.498 = 127.
  EXPECT_EQ(test::inflate_all(x1a->data), (Bytes{255, 127, 100}));
  EXPECT_FALSE(x1a->smask.has_value());
  const auto x4 = build_image_xobject(test::make_png(with_alpha), false, kFogra);
  ASSERT_TRUE(x4.has_value());
  // X-4 leaves the gray of transparent pixels alone and moves their alpha to the mask, so
  // compositing is left to the reader.
  EXPECT_EQ(test::inflate_all(x4->data), (Bytes{0, 0, 100}));
  EXPECT_EQ(test::inflate_all(*x4->smask), (Bytes{0, 128, 255}));
}

TEST(ImageXObject, JpegKeptWholeExceptRgbForPdfX1a) {
  struct Case {
    const char* name;
    int components;
    bool x1a;
    bool dct;
    ImageColorSpace space;
  };
  const Case cases[] = {
      {"gray X-1a", 1, true, true, ImageColorSpace::DeviceGray},
      {"gray X-4", 1, false, true, ImageColorSpace::DeviceGray},
      {"RGB X-4", 3, false, true, ImageColorSpace::CalRgb},
      {"RGB X-1a decoded", 3, true, false, ImageColorSpace::DeviceCmyk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes jpeg = test::make_jpeg(16, 8, c.components, 200);
    const auto image = build_image_xobject(jpeg, c.x1a, kFogra);
    ASSERT_TRUE(image.has_value()) << image.error().display();
    EXPECT_EQ(image->dct, c.dct);
    EXPECT_EQ(image->color_space, c.space);
    EXPECT_EQ(image->width, 16u);
    EXPECT_EQ(image->height, 8u);
    EXPECT_FALSE(image->smask.has_value());
    if (c.dct) {
      EXPECT_EQ(image->data, jpeg);
    } else {
      const Bytes cmyk = test::inflate_all(image->data);
      // Four bytes for each of 128 pixels, 512 in all. Only the first pixel is compared, with a
      // tolerance of 2 because JPEG is lossy.
      ASSERT_EQ(cmyk.size(), 16u * 8u * 4u);
      const Bytes expected = cmyk_bytes(200 / 255.0f, 200 / 255.0f, 200 / 255.0f);
      for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(cmyk[i], expected[i], 2);
    }
  }
}

TEST(ImageXObject, DecodingFailuresAndFormats) {
  EXPECT_EQ(decode_image_for_pdf(Bytes{0xFF, 0xD8, 0xFF}, true).error().kind,
            ImageDecodeErrorKind::UnrecognizedFormat);
  EXPECT_EQ(decode_image_for_pdf(Bytes{'G', 'I', 'F', '8', '9', 'a'}, true).error().kind,
            ImageDecodeErrorKind::UnrecognizedFormat);
  Bytes broken = test::make_jpeg(16, 16, 3);
  broken.resize(broken.size() / 2);
  // X-4 keeps the file as it is, so only the markers are read; X-1a must decode it.
  EXPECT_TRUE(decode_image_for_pdf(broken, false).has_value());
  // libjpeg pads a file cut short with gray and warns; a file whose entropy
  // data are replaced by a marker is refused outright.
  Bytes no_scan = test::make_jpeg(16, 16, 3);
  // Cuts the file at the start-of-scan marker FF DA; the end marker FF D9 is then added, so the
  // headers stay readable but no image data follow. The test i + 1 < size keeps the second byte of
  // the pair inside the file.
  for (std::size_t i = 0; i + 1 < no_scan.size(); ++i)
    if (no_scan[i] == 0xFF && no_scan[i + 1] == 0xDA) {
      no_scan.resize(i);
      break;
    }
  no_scan.insert(no_scan.end(), {0xFF, 0xD9});
  const auto refused = decode_image_for_pdf(no_scan, true);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, ImageDecodeErrorKind::Jpeg);
}

// One export decodes at most kExportImagePixels in all: an image that does
// not fit what is left is refused before it is decoded; a JPEG embedded
// unchanged is not decoded and spends nothing.
TEST(ImageXObject, ImagesShareTheExportsPixelBudget) {
  ImagePixelBudget budget;
  EXPECT_EQ(budget.allowance(), kMaxImagePixels);
  DecodedImage at_limit;
  at_limit.width = at_limit.height = 8192;
  // Each of these costs 8192 x 8192 = 67108864 pixels, so seven leave 67108864 of the 536870912.
  // The allowance is capped at the limit for one image, which is why it still has its starting
  // value afterwards.
  for (int i = 0; i < 7; ++i) budget.spend(at_limit);
  DecodedImage kept_jpeg = at_limit;
  kept_jpeg.jpeg_data = Bytes{0xFF, 0xD8};
  budget.spend(kept_jpeg);
  EXPECT_EQ(budget.allowance(), kMaxImagePixels);
  DecodedImage almost = at_limit;
  // One row fewer, 8192 x 8191, leaves exactly one row of 8192 pixels.
  almost.height = 8191;
  budget.spend(almost);
  EXPECT_EQ(budget.allowance(), 8192u);

  test::PngSpec gray;
  gray.color_type = 0;
  gray.width = 91;
  gray.height = 91;  // 8281 pixels: more than is left
  gray.rows = test::plain_rows(Bytes(91 * 91, 7), 91);
  const auto over = decode_image_for_pdf(test::make_png(gray), true, &budget);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().kind, ImageDecodeErrorKind::OverBudget);
  EXPECT_EQ(over.error().detail,
            "image of 91 x 91 pixels exceeds the 8192 pixels left of the export's budget of "
            "536870912");
  EXPECT_TRUE(decode_image_for_pdf(test::make_png(gray), true).has_value());  // no budget

  gray.width = gray.height = 90;  // 8100 pixels fit
  gray.rows = test::plain_rows(Bytes(90 * 90, 7), 90);
  EXPECT_TRUE(build_image_xobject(test::make_png(gray), true, OutputCondition::Fogra39, &budget));
  EXPECT_EQ(budget.allowance(), 92u);
  // Over the single-image limit stays a decoding fault, whatever is left.
  gray.width = gray.height = 8193;
  // The header claims 67125249 pixels while the file carries no rows. The fault must be reported
  // as Png and not as OverBudget, although only 92 pixels are left.
  gray.rows.clear();
  EXPECT_EQ(decode_image_for_pdf(test::make_png(gray), true, &budget).error().kind,
            ImageDecodeErrorKind::Png);
}

TEST(ImageXObject, WritesMaskThenImageWithTheirDictionaries) {
  ImageXObjectData image;
  image.data = {1, 2, 3};
  image.smask = Bytes{4};
  image.width = 2;
  image.height = 1;
  image.color_space = ImageColorSpace::DeviceCmyk;
  EXPECT_EQ(image_object_count(image), 2);
  ObjectWriter writer;
  // The mask takes the given number and the image the one after it; the returned number is the
  // image's, which is the one a page must refer to.
  EXPECT_EQ(write_image_xobject(writer, image, 10), 11);
  const std::string& out = writer.buffer();
  EXPECT_NE(out.find("10 0 obj\n<< /Length 1 /Type /XObject /Subtype /Image /Width 2 /Height 1 "
                     "/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode >>"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("11 0 obj\n<< /Length 3 /Type /XObject /Subtype /Image /Width 2 /Height 1 "
                     "/BitsPerComponent 8 /ColorSpace /DeviceCMYK /SMask 10 0 R /Filter "
                     "/FlateDecode >>"),
            std::string::npos)
      << out;

  ImageXObjectData jpeg;
  jpeg.data = {0xFF, 0xD8};
  jpeg.dct = true;
  // The Decode array swaps the ends of each channel's range: sample 0 reads as full ink and 255 as
  // none, without touching the JPEG data.
  jpeg.inverted_cmyk = true;
  jpeg.width = jpeg.height = 1;
  EXPECT_EQ(image_object_count(jpeg), 1);
  ObjectWriter one;
  EXPECT_EQ(write_image_xobject(one, jpeg, 4), 4);
  EXPECT_NE(
      one.buffer().find("/ColorSpace /DeviceCMYK /Decode [1 0 1 0 1 0 1 0] /Filter /DCTDecode"),
      std::string::npos);

  // Each triple of the matrix is the X, Y and Z of one primary: red, green, then blue. The X
  // values 0.4124, 0.3576 and 0.1805 add up to the white point's 0.9505.
  EXPECT_EQ(image_color_space_value(ImageColorSpace::CalRgb),
            "[/CalRGB << /WhitePoint [0.9505 1 1.0888] /Gamma [2.2 2.2 2.2] /Matrix [0.4124 "
            "0.2126 0.0193 0.3576 0.715 0.1192 0.1805 0.0722 0.9505] >>]");
}

}  // namespace
}  // namespace vmr::pdf
