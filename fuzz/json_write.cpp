// The writer's strings and numbers must read back exactly: any text (valid
// UTF-8) as a string, and any finite f32 or f64 from the input's bytes; a
// value tree holds the same, an f32 as the double of the same value.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "vmr/base/utf8.hpp"
#include "vmr/json/writer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string out;
  vmr::json::Writer w(out, vmr::json::Layout::kCompact);
  w.begin_array();
  w.string_value(text);
  std::uint32_t bits32 = 0;
  std::uint64_t bits64 = 0;
  std::memcpy(&bits32, data, size < 4 ? size : 4);
  std::memcpy(&bits64, data, size < 8 ? size : 8);
  const float f = std::bit_cast<float>(bits32);
  const double d = std::bit_cast<double>(bits64);
  w.f32_value(f);
  w.f64_value(d);
  w.end_array();

  nlohmann::json tree;
  vmr::json::Writer t(tree);
  t.begin_array();
  t.string_value(text);
  t.f32_value(f);
  t.f64_value(d);
  t.end_array();
  if (tree[0].get_ref<const std::string&>() != text) std::abort();
  if (std::isfinite(f) ? tree[1].get<double>() != static_cast<double>(f) : !tree[1].is_null())
    std::abort();
  if (std::isfinite(d) ? std::bit_cast<std::uint64_t>(tree[2].get<double>()) != bits64
                       : !tree[2].is_null())
    std::abort();

  if (!vmr::utf8::is_valid(text)) return 0;       // written unchanged; no JSON reader takes it
  const auto value = nlohmann::json::parse(out);  // throws, and so fails, on a malformed text
  if (value[0].get<std::string>() != text) std::abort();
  if (std::isfinite(f) &&
      std::bit_cast<std::uint32_t>(static_cast<float>(value[1].get<double>())) != bits32)
    std::abort();
  if (!std::isfinite(f) && !value[1].is_null()) std::abort();
  if (std::isfinite(d) && std::bit_cast<std::uint64_t>(value[2].get<double>()) != bits64)
    std::abort();
  if (!std::isfinite(d) && !value[2].is_null()) std::abort();
  return 0;
}
