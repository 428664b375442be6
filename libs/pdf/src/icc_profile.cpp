/*
 * Builds a CMYK output ICC profile in memory and returns its bytes. A formula for the look of ink,
 * cmyk_to_lab, and its reverse, lab_to_cmyk, are sampled on regular grids into lookup tables, with
 * a third table telling how far a Lab colour lies outside what the inks reach. The tables are
 * built once and shared by later calls; the output condition changes only the description text.
 * write_icc_output_profile makes the data blocks first, because the header and tag table need
 * their sizes and offsets, then writes header, tags and blocks in that order.
 */
#include "vmr/pdf/icc_profile.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace vmr::pdf {
namespace {

using Bytes = std::vector<std::uint8_t>;

// --- The characterisation -------------------------------------------------
// Device CMYK is modelled as subtractive sRGB seen under D50: ink c removes
// red in proportion, black darkens all three. The connection space is CIELAB
// relative to the D50 white of the header. The model is plain and smooth; it
// stands in for a measured condition, which the profile's description says.

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

// sRGB primaries adapted to D50 (Bradford).
constexpr Mat3 kRgbToXyz{{{0.4360747, 0.3850649, 0.1430804},
                          {0.2225045, 0.7168786, 0.0606169},
                          {0.0139322, 0.0971045, 0.7141733}}};
// The same D50 white that put_d50 writes as 16.16 fixed point (0xF6D6 / 65536 = 0.9642). Change
// both together, or the Lab values refer to another white than the header states.
constexpr Vec3 kWhite{0.9642, 1.0, 0.8249};
// Below this ratio, about 0.00886, CIELAB replaces the cube root by a straight line; kKappa gives
// the slope at which the two pieces meet.
constexpr double kEpsilon = 216.0 / 24389.0;
constexpr double kKappa = 24389.0 / 27.0;
// Linear RGB this far outside 0..1 still counts as inside the gamut.
constexpr double kGamutTolerance = 1e-4;

// Adjugate divided by the determinant. A singular matrix would divide by zero and nothing checks
// for it; the one caller passes the constant kRgbToXyz.
Mat3 inverse(const Mat3& m) {
  const double a = m[0][0], b = m[0][1], c = m[0][2];
  const double d = m[1][0], e = m[1][1], f = m[1][2];
  const double g = m[2][0], h = m[2][1], i = m[2][2];
  const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  return {{{(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det},
           {(f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det},
           {(d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det}}};
}

Vec3 apply(const Mat3& m, const Vec3& v) {
  Vec3 out{};
  for (std::size_t r = 0; r < 3; ++r) out[r] = m[r][0] * v[0] + m[r][1] * v[1] + m[r][2] * v[2];
  return out;
}

double srgb_decode(double v) {
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
double srgb_encode(double v) {
  return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
}
double lab_f(double t) {
  return t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16.0) / 116.0;
}
// Testing the cube switches branches at the same point as lab_f. Values of t below 16/116 come out
// negative, which is how an unreachable colour stays visible to gamut_distance.
double lab_f_inverse(double t) {
  const double cube = t * t * t;
  return cube > kEpsilon ? cube : (116.0 * t - 16.0) / kKappa;
}

// Inks run from 0 to 1. No ink gives rgb 1, 1, 1 and L 100; full black gives rgb 0 whatever the
// other inks, and L 0.
Vec3 cmyk_to_lab(double c, double m, double y, double k) {
  const Vec3 rgb{(1 - c) * (1 - k), (1 - m) * (1 - k), (1 - y) * (1 - k)};
  const Vec3 xyz =
      apply(kRgbToXyz, {srgb_decode(rgb[0]), srgb_decode(rgb[1]), srgb_decode(rgb[2])});
  const double fx = lab_f(xyz[0] / kWhite[0]);
  const double fy = lab_f(xyz[1] / kWhite[1]);
  const double fz = lab_f(xyz[2] / kWhite[2]);
  return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

// The result is not clamped: lab_to_cmyk clamps it, while gamut_distance measures how far it
// strays outside 0..1.
Vec3 lab_to_linear_rgb(const Vec3& lab) {
  static const Mat3 kXyzToRgb = inverse(kRgbToXyz);
  const double fy = (lab[0] + 16.0) / 116.0;
  const double fx = fy + lab[1] / 500.0;
  const double fz = fy - lab[2] / 200.0;
  return apply(kXyzToRgb, {lab_f_inverse(fx) * kWhite[0], lab_f_inverse(fy) * kWhite[1],
                           lab_f_inverse(fz) * kWhite[2]});
}

// Takes as much black as the brightest channel allows, so at least one of the other inks is 0. For
// rgb 0.8, 0.4, 0.2, black is 0.2 and the inks are 0, 0.5 and 0.75; cmyk_to_lab turns these back
// into the same rgb.
std::array<double, 4> lab_to_cmyk(const Vec3& lab) {
  const Vec3 linear = lab_to_linear_rgb(lab);
  Vec3 rgb{};
  for (std::size_t i = 0; i < 3; ++i) rgb[i] = srgb_encode(std::clamp(linear[i], 0.0, 1.0));
  const double brightest = std::max({rgb[0], rgb[1], rgb[2]});
  // Near black the divisions below would be by zero or almost zero, so black ink alone is
  // returned.
  if (brightest <= 0.0001) return {0, 0, 0, 1};
  const double k = 1.0 - brightest;
  return {(brightest - rgb[0]) / brightest, (brightest - rgb[1]) / brightest,
          (brightest - rgb[2]) / brightest, k};
}

// 0 inside the gamut, growing with the distance outside it.
double gamut_distance(const Vec3& lab) {
  const Vec3 linear = lab_to_linear_rgb(lab);
  double excess = 0;
  for (const double v : linear) excess = std::max({excess, -v, v - 1.0});
  // An excess of 0.01 gives about 2621; from 0.25 upwards encode holds the value at 65535.
  return excess <= kGamutTolerance ? 0.0 : std::max(1.0, excess * 4.0 * 65535.0);
}

// ICC version 2 16-bit encodings.
std::uint16_t encode(double v) {
  // The clamp comes before the cast because converting a double outside the target's range is
  // undefined.
  return static_cast<std::uint16_t>(std::clamp(std::floor(v + 0.5), 0.0, 65535.0));
}
// L 100 becomes 65280 (0xFF00), not 65535.
std::uint16_t encode_lightness(double l) {
  return encode(l / 100.0 * 65280.0);
}
// The offset puts neutral, 0, at 32768 (0x8000); -128 becomes 0.
std::uint16_t encode_ab(double v) {
  return encode((v + 128.0) * 256.0);
}
double grid_value(std::size_t point, std::size_t grid) {
  return static_cast<double>(point) * 65535.0 / static_cast<double>(grid - 1);
}
// Undoes encode_lightness and encode_ab for a grid point, so each sample is computed for the
// colour a reader looks up there. The top lightness point is therefore about 100.39, not 100.
Vec3 grid_lab(std::size_t l, std::size_t a, std::size_t b, std::size_t grid) {
  return {grid_value(l, grid) / 65280.0 * 100.0, grid_value(a, grid) / 256.0 - 128.0,
          grid_value(b, grid) / 256.0 - 128.0};
}

// Points per input channel. A table grows with the power of its inputs: 9^4 x 3 = 19683 values for
// a2b, 17^3 = 4913 for gamut. lut16_block stores the grid size in one byte.
constexpr std::size_t kA2BGrid = 9;
constexpr std::size_t kB2AGrid = 9;
constexpr std::size_t kGamutGrid = 17;

struct Tables {
  std::vector<std::uint16_t> a2b, b2a, gamut;
};

Tables build_tables() {
  Tables t;
  const double step = 1.0 / static_cast<double>(kA2BGrid - 1);
  // The nesting order is part of the format: the last input channel varies fastest, and the
  // outputs of one point lie side by side. Swapping loops would assign colours to the wrong inks.
  for (std::size_t c = 0; c < kA2BGrid; ++c)
    for (std::size_t m = 0; m < kA2BGrid; ++m)
      for (std::size_t y = 0; y < kA2BGrid; ++y)
        for (std::size_t k = 0; k < kA2BGrid; ++k) {
          const Vec3 lab = cmyk_to_lab(c * step, m * step, y * step, k * step);
          t.a2b.push_back(encode_lightness(lab[0]));
          t.a2b.push_back(encode_ab(lab[1]));
          t.a2b.push_back(encode_ab(lab[2]));
        }
  for (std::size_t l = 0; l < kB2AGrid; ++l)
    for (std::size_t a = 0; a < kB2AGrid; ++a)
      for (std::size_t b = 0; b < kB2AGrid; ++b)
        for (const double ink : lab_to_cmyk(grid_lab(l, a, b, kB2AGrid)))
          t.b2a.push_back(encode(ink * 65535.0));
  for (std::size_t l = 0; l < kGamutGrid; ++l)
    for (std::size_t a = 0; a < kGamutGrid; ++a)
      for (std::size_t b = 0; b < kGamutGrid; ++b)
        t.gamut.push_back(encode(gamut_distance(grid_lab(l, a, b, kGamutGrid))));
  return t;
}

// Built at the first call; C++ makes the initialisation of a local static run once even with
// several threads.
const Tables& tables() {
  static const Tables kTables = build_tables();
  return kTables;
}

// --- The file ---------------------------------------------------------------

void put8(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
}
// High byte first, as ICC numbers are big-endian; put8 drops the bits above the low eight.
void put16(Bytes& out, std::uint32_t v) {
  put8(out, v >> 8);
  put8(out, v);
}
void put32(Bytes& out, std::uint32_t v) {
  put16(out, v >> 16);
  put16(out, v & 0xFFFF);
}
void put_text(Bytes& out, std::string_view text) {
  for (const char c : text) out.push_back(static_cast<std::uint8_t>(c));
}
void put_zeros(Bytes& out, std::size_t n) {
  out.insert(out.end(), n, 0);
}
void put_d50(Bytes& out) {
  put32(out, 0x0000F6D6);
  put32(out, 0x00010000);
  put32(out, 0x0000D32D);
}

Bytes description_block(OutputCondition condition) {
  const std::string text = approximation_text(condition);
  Bytes b;
  put_text(b, "desc");
  put32(b, 0);
  put32(b, static_cast<std::uint32_t>(text.size() + 1));
  put_text(b, text);
  put8(b, 0);
  put_zeros(b, 78);  // empty Unicode and ScriptCode descriptions
  return b;
}

Bytes copyright_block() {
  Bytes b;
  put_text(b, "text");
  put32(b, 0);
  put_text(b, "Copyright Velmora Pre-Press Color Engine (ISO 15076-1)");
  put8(b, 0);
  return b;
}

Bytes white_point_block() {
  Bytes b;
  put_text(b, "XYZ ");
  put32(b, 0);
  put_d50(b);
  return b;
}

// The clut must hold grid^inputs x outputs values in the order build_tables pushes them; its
// length is not checked here.
Bytes lut16_block(std::uint8_t inputs, std::uint8_t outputs, std::uint8_t grid,
                  const std::vector<std::uint16_t>& clut) {
  Bytes b;
  put_text(b, "mft2");
  put32(b, 0);
  put8(b, inputs);
  put8(b, outputs);
  put8(b, grid);
  put8(b, 0);
  // An identity matrix in 16.16 fixed point, so it changes nothing.
  for (std::size_t r = 0; r < 3; ++r)
    for (std::size_t c = 0; c < 3; ++c) put32(b, r == c ? 0x00010000 : 0);
  // Two entries for each input and output curve, 0 and 65535, make a straight line: the clut alone
  // does the conversion.
  put16(b, 2);
  put16(b, 2);
  for (std::size_t i = 0; i < inputs; ++i) {
    put16(b, 0);
    put16(b, 65535);
  }
  for (const std::uint16_t v : clut) put16(b, v);
  for (std::size_t i = 0; i < outputs; ++i) {
    put16(b, 0);
    put16(b, 65535);
  }
  return b;
}

// Rounds up to a multiple of four: 39446 becomes 39448, and 252 stays 252.
std::size_t aligned(std::size_t n) {
  return (n + 3) & ~std::size_t{3};
}

}  // namespace

std::vector<std::uint8_t> write_icc_output_profile(OutputCondition condition) {
  const Tables& t = tables();
  // The positions in this array are the block numbers kTags uses, so reordering it means changing
  // kTags too.
  const std::array<Bytes, 6> blocks{description_block(condition),
                                    copyright_block(),
                                    white_point_block(),
                                    lut16_block(4, 3, kA2BGrid, t.a2b),
                                    lut16_block(3, 4, kB2AGrid, t.b2a),
                                    lut16_block(3, 1, kGamutGrid, t.gamut)};
  // Header, tag count and ten entries of 12 bytes: 252, where the first block starts. A new tag
  // changes the 10 here and in the count written below.
  constexpr std::size_t kTagData = 128 + 4 + 10 * 12;
  std::array<std::size_t, 6> offsets{};
  std::size_t size = kTagData;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    offsets[i] = size;
    size += aligned(blocks[i].size());
  }

  Bytes out;
  out.reserve(size);
  put32(out, static_cast<std::uint32_t>(size));
  // Signatures are exactly four bytes and put_text does not pad, hence the trailing spaces in "Lab
  // " and "VMR ".
  put_text(out, "lcms");
  put32(out, 0x02400000);
  put_text(out, "prtr");
  put_text(out, "CMYK");
  put_text(out, "Lab ");
  // The creation time is constant, not read from the clock, so it does not make the bytes differ
  // between runs.
  for (const std::uint32_t v : {2026u, 1u, 1u, 0u, 0u, 0u}) put16(out, v);
  put_text(out, "acsp");
  put_text(out, "APPL");
  put32(out, 0);
  put_text(out, "NONE");
  put32(out, 0);
  put_zeros(out, 8);
  put32(out, 1);
  put_d50(out);
  put_text(out, "VMR ");
  // These zeros fill the header to exactly 128 bytes, which the offsets count on.
  put_zeros(out, 44);

  // Tag table: the three A2B and the three B2A entries share one block each.
  struct Tag {
    std::string_view signature;
    std::size_t block;
  };
  constexpr Tag kTags[] = {{"desc", 0}, {"cprt", 1}, {"wtpt", 2}, {"A2B0", 3}, {"A2B1", 3},
                           {"A2B2", 3}, {"B2A0", 4}, {"B2A1", 4}, {"B2A2", 4}, {"gamt", 5}};
  put32(out, 10);
  for (const Tag& tag : kTags) {
    put_text(out, tag.signature);
    put32(out, static_cast<std::uint32_t>(offsets[tag.block]));
    // The size without padding, while the offsets were computed with it.
    put32(out, static_cast<std::uint32_t>(blocks[tag.block].size()));
  }
  for (const Bytes& block : blocks) {
    out.insert(out.end(), block.begin(), block.end());
    // The same padding as in the offset loop; without it each later block would miss its offset.
    put_zeros(out, aligned(block.size()) - block.size());
  }
  return out;
}

}  // namespace vmr::pdf
