#include "flate_stream.hpp"

#include <libdeflate.h>
#include <zlib.h>

#include <memory>
#include <new>

namespace vmr::pdf {
namespace {

// libdeflate's level whose page streams come within half a percent of zlib's
// level 6 in size (the next level down is some 4 % larger).
constexpr int kPageStreamLevel = 6;

struct CompressorDeleter {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// One compressor a thread: page streams are deflated side by side, and a
// compressor keeps its working tables between calls.
libdeflate_compressor& page_compressor() {
  thread_local std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
      libdeflate_alloc_compressor(kPageStreamLevel));
  if (!compressor) throw std::bad_alloc();
  return *compressor;
}

}  // namespace

std::string deflate_zlib(std::string_view data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  const int rc =
      compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()), 6);
  // With a buffer of compressBound bytes only an allocation failure can stop zlib.
  if (rc != Z_OK) throw std::bad_alloc();
  // The bound is a little more than the input; page streams wait for their
  // turn to be written, so each keeps only its deflated bytes.
  out.resize(size);
  out.shrink_to_fit();
  return out;
}

std::string deflate_page_stream(std::string_view data) {
  libdeflate_compressor& compressor = page_compressor();
  std::string out;
  // The bound's room is written by the compressor, not cleared first. A
  // buffer of the bound always suffices; 0 would say it did not.
  out.resize_and_overwrite(libdeflate_zlib_compress_bound(&compressor, data.size()),
                           [&](char* buffer, std::size_t room) {
                             return libdeflate_zlib_compress(&compressor, data.data(), data.size(),
                                                             buffer, room);
                           });
  if (out.empty()) throw std::bad_alloc();
  out.shrink_to_fit();
  return out;
}

void write_stream_payload(ObjectWriter& writer, std::int32_t number, std::string_view payload,
                          bool deflated, const Dict& tail) {
  if (deflated)
    writer.stream(number, payload, Dict().name("Filter", "FlateDecode").append(tail));
  else
    writer.stream(number, payload, tail);
}

void write_data_stream(ObjectWriter& writer, std::int32_t number, std::string_view data,
                       bool compress, const Dict& tail) {
  if (compress)
    write_stream_payload(writer, number, deflate_zlib(data), true, tail);
  else
    write_stream_payload(writer, number, data, false, tail);
}

}  // namespace vmr::pdf
