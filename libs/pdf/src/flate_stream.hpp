#pragma once
// zlib streams (RFC 1950 around deflate), and the PDF streams that carry
// them with FlateDecode.
#include <cstdint>
#include <string>
#include <string_view>

#include "vmr/pdf/object_writer.hpp"

namespace vmr::pdf {

// zlib at level 6: fonts, maps, the output profile and image samples.
std::string deflate_zlib(std::string_view data);
// A page's content stream, compressed whole with libdeflate: the pages are
// the bulk of a book's file and of the export's time. Equal input gives
// equal bytes on every thread.
std::string deflate_page_stream(std::string_view data);

// A stream holding `data`, deflated with FlateDecode when `compress`; the
// keys of `tail` follow Length and Filter.
void write_data_stream(ObjectWriter& writer, std::int32_t number, std::string_view data,
                       bool compress, const Dict& tail = {});
// The same for data already deflated (`deflated`) or left as it is.
void write_stream_payload(ObjectWriter& writer, std::int32_t number, std::string_view payload,
                          bool deflated, const Dict& tail = {});

}  // namespace vmr::pdf
