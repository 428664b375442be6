#include "zip_writer.hpp"

#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <limits>

namespace vmr::engine {
namespace {

constexpr std::uint32_t kDosDate19800101 = 0x21;  // year 0, month 1, day 1
constexpr std::uint64_t k32 = 0xFFFFFFFFu;

void put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
void put64(std::string& out, std::uint64_t v) {
  put32(out, static_cast<std::uint32_t>(v));
  put32(out, static_cast<std::uint32_t>(v >> 32));
}

StorageResult<std::string> raw_deflate(std::string_view data) {
  z_stream z{};
  if (deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return fail(StorageErrorKind::kZip, "deflate could not start");
  std::string out;
  out.resize(deflateBound(&z, data.size()) + 16);
  std::size_t consumed = 0;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    const std::size_t chunk = std::min<std::size_t>(data.size() - consumed, 1u << 30);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + consumed));
    z.avail_in = static_cast<uInt>(chunk);
    if (z.total_out >= out.size()) out.resize(out.size() * 2 + 64);
    z.next_out = reinterpret_cast<Bytef*>(out.data() + z.total_out);
    z.avail_out = static_cast<uInt>(std::min<std::size_t>(out.size() - z.total_out, 1u << 30));
    const bool last = consumed + chunk == data.size();
    rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
    consumed += chunk - z.avail_in;
    if (rc == Z_STREAM_ERROR) {
      deflateEnd(&z);
      return fail(StorageErrorKind::kZip, "deflate failed");
    }
  }
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::uint32_t crc_of(std::string_view data) {
  uLong crc = crc32(0, nullptr, 0);
  while (!data.empty()) {
    const std::size_t chunk = std::min<std::size_t>(data.size(), 1u << 30);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(chunk));
    data.remove_prefix(chunk);
  }
  return static_cast<std::uint32_t>(crc);
}

}  // namespace

StorageResult<void> ZipWriter::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(StorageErrorKind::kIo, os_error_detail(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
    offset_ += static_cast<std::uint64_t>(n);
  }
  return {};
}

StorageResult<void> ZipWriter::add_entry(std::string_view name, std::string_view data) {
  if (name.size() > 0xFFFF) return fail(StorageErrorKind::kZip, "entry name too long");
  auto stored = raw_deflate(data);
  if (!stored) return std::unexpected(stored.error());
  Central c{std::string(name), crc_of(data), stored->size(), data.size(), offset_};
  const bool zip64 = c.compressed >= k32 || c.size >= k32;
  std::string header;
  put32(header, 0x04034b50);
  put16(header, zip64 ? 45 : 20);
  put16(header, 0);  // flags
  put16(header, 8);  // deflate
  put16(header, 0);  // 00:00:00
  put16(header, kDosDate19800101);
  put32(header, c.crc);
  put32(header, zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(c.compressed));
  put32(header, zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(c.size));
  put16(header, static_cast<std::uint32_t>(name.size()));
  put16(header, zip64 ? 20 : 0);
  header += name;
  if (zip64) {
    put16(header, 1);
    put16(header, 16);
    put64(header, c.size);
    put64(header, c.compressed);
  }
  if (auto r = write(header); !r) return r;
  if (auto r = write(*stored); !r) return r;
  entries_.push_back(std::move(c));
  return {};
}

StorageResult<void> ZipWriter::finish() {
  std::string central;
  for (const Central& c : entries_) {
    const bool big_size = c.compressed >= k32 || c.size >= k32;
    const bool big_offset = c.offset >= k32;
    std::string extra;
    if (big_size) {
      put64(extra, c.size);
      put64(extra, c.compressed);
    }
    if (big_offset) put64(extra, c.offset);
    const bool zip64 = !extra.empty();
    put32(central, 0x02014b50);
    put16(central, (3u << 8) | (zip64 ? 45 : 20));  // made by Unix
    put16(central, zip64 ? 45 : 20);
    put16(central, 0);
    put16(central, 8);
    put16(central, 0);
    put16(central, kDosDate19800101);
    put32(central, c.crc);
    put32(central, big_size ? 0xFFFFFFFFu : static_cast<std::uint32_t>(c.compressed));
    put32(central, big_size ? 0xFFFFFFFFu : static_cast<std::uint32_t>(c.size));
    put16(central, static_cast<std::uint32_t>(c.name.size()));
    put16(central, zip64 ? static_cast<std::uint32_t>(extra.size() + 4) : 0);
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put32(central, 0100644u << 16);  // a regular file, rw-r--r--
    put32(central, big_offset ? 0xFFFFFFFFu : static_cast<std::uint32_t>(c.offset));
    central += c.name;
    if (zip64) {
      put16(central, 1);
      put16(central, static_cast<std::uint32_t>(extra.size()));
      central += extra;
    }
  }
  const std::uint64_t cd_offset = offset_;
  const std::uint64_t count = entries_.size();
  std::string end;
  const bool zip64 = count >= 0xFFFF || cd_offset >= k32 || central.size() >= k32;
  if (zip64) {
    const std::uint64_t record = cd_offset + central.size();
    put32(end, 0x06064b50);
    put64(end, 44);
    put16(end, 45);
    put16(end, 45);
    put32(end, 0);
    put32(end, 0);
    put64(end, count);
    put64(end, count);
    put64(end, central.size());
    put64(end, cd_offset);
    put32(end, 0x07064b50);
    put32(end, 0);
    put64(end, record);
    put32(end, 1);
  }
  put32(end, 0x06054b50);
  put16(end, 0);
  put16(end, 0);
  put16(end, zip64 ? 0xFFFF : static_cast<std::uint32_t>(count));
  put16(end, zip64 ? 0xFFFF : static_cast<std::uint32_t>(count));
  put32(end, zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(central.size()));
  put32(end, zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(cd_offset));
  put16(end, 0);
  if (auto r = write(central); !r) return r;
  return write(end);
}

}  // namespace vmr::engine
