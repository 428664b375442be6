// png-info [--x4] FILE: what the PDF/X-1a (or X-4) export makes of a PNG:
// its size and colour type, the samples it embeds (hex when at most 64
// bytes, else their length and FNV-1a hash) and whether a soft mask goes
// with them; or the decoder's error text.
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "probe.hpp"
#include "vmr/json/writer.hpp"
#include "vmr/pdf/image_xobject.hpp"
#include "vmr/pdf/png_decoder.hpp"

namespace {

// Indexed by the numeric value of the image's color_space, so the names must stay in the order of
// that enum.
constexpr const char* kSpaceNames[] = {"DeviceCMYK", "DeviceGray", "CalRGB"};

// Two digits a byte, high half first: 0x1f gives "1f". Empty input gives an empty string.
std::string hex(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const std::uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// Each byte is XORed in before the multiplication, which is what makes this FNV-1a and not FNV-1.
// The product wraps modulo 2^64, as unsigned arithmetic does, and empty input returns the starting
// value.
std::uint64_t fnv1a(const std::vector<std::uint8_t>& bytes) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (const std::uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ULL;
  return h;
}

int run_png_info(vmr::probe::Args args) {
  bool x4 = false;
  if (!args.empty() && args[0] == "--x4") {
    x4 = true;
    // Drops the flag so that FILE is args[0] in both forms of the command.
    args = args.subspan(1);
  }
  if (args.size() != 1) return vmr::probe::usage_error("png-info takes [--x4] FILE");
  std::ifstream in{std::string(args[0]), std::ios::binary};
  if (!in) return vmr::probe::usage_error("cannot read " + std::string(args[0]));
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                        std::istreambuf_iterator<char>()};
  auto decoded = vmr::pdf::decode_png_image(bytes);
  if (!decoded) return vmr::probe::service_error(decoded.error().display());
  // Read now because the decoded image is moved into the conversion on the next statement.
  const unsigned color_type = decoded->png_color_type;
  const auto image =
      vmr::pdf::convert_image_samples(std::move(*decoded), !x4, vmr::pdf::OutputCondition::Fogra39);
  std::string out;
  vmr::json::Writer w(out, vmr::json::Layout::kCompact);
  w.begin_object();
  w.key("width");
  w.uint_value(image.width);
  w.key("height");
  w.uint_value(image.height);
  w.key("color_type");
  w.uint_value(color_type);
  w.key("color_space");
  w.string_value(kSpaceNames[static_cast<std::size_t>(image.color_space)]);
  w.key("samples");
  // "samples" is a string or an object depending on size: 64 bytes still print as 128 hex digits,
  // while 65 give the length and hash.
  if (image.samples.size() <= 64) {
    w.string_value(hex(image.samples));
  } else {
    w.begin_object();
    w.key("length");
    w.uint_value(image.samples.size());
    w.key("fnv1a");
    w.uint_value(fnv1a(image.samples));
    w.end_object();
  }
  w.key("soft_mask");
  // Reports only whether a mask exists; its samples are not printed.
  w.bool_value(image.smask.has_value());
  w.end_object();
  std::cout << out << '\n';
  return 0;
}

}  // namespace

VMR_PROBE_COMMAND("png-info", "[--x4] FILE", run_png_info);
