#include "flate_stream.hpp"

#include <zlib.h>

#include <new>

namespace vmr::pdf {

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
