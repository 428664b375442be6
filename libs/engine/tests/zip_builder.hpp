/*
 * Turns a list of entries into the bytes of an archive held in one string. For each entry
 * build_zip writes a local header, the name and the content to the output, and collects the
 * matching directory record in a second string; that directory and the end records follow once all
 * entries are out. Content is stored as it is, deflated in one go, or taken from a Deflater, which
 * also tracks its size and check value.
 */
#pragma once
// Builds ZIP archives byte by byte for the reader's tests, so that a test can
// make what no honest writer makes: sizes that lie, links, encrypted flags,
// any host system, ZIP64 end records for more than 65535 entries.
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <utility>

namespace vmr::engine::testing {

// Content deflated piece by piece, so that a large entry (made of many
// copies of a few pieces) never has to be held whole before compression.
struct Deflated {
  std::string bytes;
  std::uint64_t size = 0;  // before compression
  std::uint32_t crc = 0;
};

// Call add as often as needed, then finish once: finish ends the stream and moves the result out,
// so the object cannot be used for a second entry.
class Deflater {
 public:
  // Negative window bits give a raw deflate stream without zlib's header and trailer, the form a
  // ZIP entry holds.
  Deflater() { deflateInit2(&z_, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY); }
  ~Deflater() { deflateEnd(&z_); }
  // The zlib state owns memory that deflateEnd frees, so a copy would free it twice.
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  Deflater& add(std::string_view piece, std::uint64_t times = 1) {
    for (std::uint64_t i = 0; i < times; ++i) run(piece, Z_NO_FLUSH);
    return *this;
  }
  Deflated finish() {
    run({}, Z_FINISH);
    return std::move(out_);
  }

 private:
  void run(std::string_view piece, int flush) {
    out_.size += piece.size();
    if (!piece.empty())  // a null buffer would start the check value again
      out_.crc = static_cast<std::uint32_t>(crc32(
          out_.crc, reinterpret_cast<const Bytef*>(piece.data()), static_cast<uInt>(piece.size())));
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    z_.avail_in = static_cast<uInt>(piece.size());
    unsigned char buffer[65536];
    // A completely filled buffer may mean that more output is waiting, so the loop goes on until a
    // call leaves room. If 65000 of the 65536 bytes stay free, 536 are appended and the loop ends.
    do {
      z_.next_out = buffer;
      z_.avail_out = sizeof buffer;
      deflate(&z_, flush);
      out_.bytes.append(reinterpret_cast<const char*>(buffer), sizeof buffer - z_.avail_out);
    } while (z_.avail_out == 0);
  }
  z_stream z_{};
  Deflated out_;
};

struct ZipEntry {
  std::string name;
  std::string data;  // the content before compression
  bool deflate = false;
  std::optional<Deflated> deflated;  // content already deflated, in place of data
  std::optional<std::uint64_t> declared_size;  // none: the true size
  std::uint8_t host = 3;                       // 3 Unix, 0 MS-DOS
  // The Unix mode sits in the upper 16 bits; octal 0100644 is a regular file with permissions
  // rw-r--r--.
  std::uint32_t external = 0100644u << 16;
  bool encrypted = false;  // the flag only; libzip then asks for a password
};

inline ZipEntry file_entry(std::string name, std::string data) {
  ZipEntry e;
  e.name = std::move(name);
  e.data = std::move(data);
  e.deflate = true;
  return e;
}

namespace detail {
inline void put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
// The low half goes first, so 0x04034b50 is written as the bytes 50 4B 03 04, the little-endian
// order ZIP asks for.
inline void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
inline void put64(std::string& out, std::uint64_t v) {
  put32(out, static_cast<std::uint32_t>(v));
  put32(out, static_cast<std::uint32_t>(v >> 32));
}
inline std::string raw_deflate(std::string_view data) {
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // deflateBound gives an upper limit for the output, which lets the single Z_FINISH call below
  // complete; the string is cut to the real length afterwards.
  std::string out(deflateBound(&z, data.size()) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}
}  // namespace detail

inline std::string build_zip(const std::vector<ZipEntry>& entries) {
  using namespace detail;
  std::string out;
  std::string central;
  for (const ZipEntry& e : entries) {
    // Content already deflated wins over the deflate flag, and data is then ignored.
    const std::string stored =
        e.deflated ? e.deflated->bytes : e.deflate ? raw_deflate(e.data) : e.data;
    const std::uint32_t crc =
        e.deflated ? e.deflated->crc
                   : static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()),
                                                      static_cast<uInt>(e.data.size())));
    // A declared size replaces the true one in both headers, while the check value and the
    // compressed size stay true.
    const std::uint64_t size =
        e.declared_size.value_or(e.deflated ? e.deflated->size : e.data.size());
    const std::uint32_t flags = e.encrypted ? 1u : 0u;
    const std::uint32_t method = e.deflate || e.deflated ? 8u : 0u;
    // Taken before the local header is written, because the directory record must point at that
    // header's first byte.
    const std::uint64_t offset = out.size();
    put32(out, 0x04034b50);
    put16(out, 20);
    put16(out, flags);
    put16(out, method);
    put16(out, 0);     // time
    put16(out, 0x21);  // 1980-01-01
    put32(out, crc);
    put32(out, static_cast<std::uint32_t>(stored.size()));
    put32(out, static_cast<std::uint32_t>(size));
    put16(out, static_cast<std::uint32_t>(e.name.size()));
    put16(out, 0);
    out += e.name;
    out += stored;

    put32(central, 0x02014b50);
    // The high byte names the host system and the low byte the version, so host 3 gives 0x0314.
    put16(central, (static_cast<std::uint32_t>(e.host) << 8) | 20);
    put16(central, 20);
    put16(central, flags);
    put16(central, method);
    put16(central, 0);
    put16(central, 0x21);
    put32(central, crc);
    put32(central, static_cast<std::uint32_t>(stored.size()));
    put32(central, static_cast<std::uint32_t>(size));
    put16(central, static_cast<std::uint32_t>(e.name.size()));
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put32(central, e.external);
    put32(central, static_cast<std::uint32_t>(offset));
    central += e.name;
  }
  const std::uint64_t cd_offset = out.size();
  out += central;
  const std::uint64_t count = entries.size();
  // The plain end record has 16 bits for the count, so 65536 entries are the first to need the
  // ZIP64 records.
  if (count > 0xFFFF) {
    const std::uint64_t record = out.size();
    put32(out, 0x06064b50);
    // Length of the record after this field: 2 + 2 + 4 + 4 + 4 * 8 = 44.
    put64(out, 44);
    put16(out, 45);
    put16(out, 45);
    put32(out, 0);
    put32(out, 0);
    put64(out, count);
    put64(out, count);
    put64(out, central.size());
    put64(out, cd_offset);
    put32(out, 0x07064b50);
    put32(out, 0);
    // The locator holds the record's offset, which is how a reader working back from the end finds
    // it.
    put64(out, record);
    put32(out, 1);
  }
  // 0xFFFF tells a reader to take the real count from the ZIP64 record.
  const std::uint32_t short_count = count > 0xFFFF ? 0xFFFF : static_cast<std::uint32_t>(count);
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, short_count);
  put16(out, short_count);
  put32(out, static_cast<std::uint32_t>(central.size()));
  put32(out, static_cast<std::uint32_t>(cd_offset));
  put16(out, 0);
  return out;
}

}  // namespace vmr::engine::testing
