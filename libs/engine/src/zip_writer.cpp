/*
 * Writes a ZIP archive front to back to a descriptor, without seeking. add_entries cuts the data
 * into pieces, deflates them in parallel and joins them in order; add_deflated then writes a local
 * header and the finished stream, and remembers both sizes, the CRC and the offset. finish turns
 * those remembered records into the central directory, so it must come last, once. All output
 * passes through write, whose running offset_ is the source of the positions stored in the
 * archive.
 */
#include "zip_writer.hpp"

#include <unistd.h>
#include <zlib.h>

#include <tbb/parallel_pipeline.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <limits>
#include <optional>
#include <thread>
#include <utility>

namespace vmr::engine {
namespace {

// Packed as year << 9 | month << 5 | day, so 0 | 1 << 5 | 1 gives 0x21; the year counts from 1980.
constexpr std::uint32_t kDosDate19800101 = 0x21;  // year 0, month 1, day 1
constexpr std::uint32_t kUtf8NameFlag = 1u << 11;

// Names are UTF-8; without the flag other tools read them in the old DOS code
// page. Plain ASCII names keep no flag, so those entries stay byte for byte.
std::uint32_t name_flags(std::string_view name) {
  for (const char ch : name)
    if (static_cast<unsigned char>(ch) >= 0x80) return kUtf8NameFlag;
  return 0;
}
// All ones in a 32-bit field means "see the ZIP64 record", so a value equal to it cannot be stored
// plainly either. That is why the tests below use >= and not >.
constexpr std::uint64_t k32 = 0xFFFFFFFFu;

// Low byte first, as ZIP requires on any host. put32 and put64 build on this, so put32 of
// 0x04034b50 emits the bytes 50 4B 03 04.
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

// Large entries are deflated in pieces on several threads: each piece is
// primed with the 32 KiB before it and, unless it is the last, ends on a
// sync flush, so the pieces joined are one raw deflate stream at level 6.
constexpr std::size_t kPieceBytes = 1u << 20;
// The farthest back a deflate match can reach, so a longer dictionary would gain nothing.
constexpr std::size_t kWindowBytes = 32768;

// Deflates one piece into a buffer of its own. The window size of -15 asks zlib for raw deflate
// without header or checksum, which is what a ZIP entry holds and what lets pieces be joined.
// Sizes are cast to uInt, so a piece must stay below 4 GiB; add_entries passes at most 1 MiB.
StorageResult<std::string> deflate_piece(std::string_view data, std::string_view dictionary,
                                         bool last) {
  z_stream z{};
  if (deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return fail(StorageErrorKind::kZip, "deflate could not start");
  if (!dictionary.empty() &&
      deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary.data()),
                           static_cast<uInt>(dictionary.size())) != Z_OK) {
    deflateEnd(&z);
    return fail(StorageErrorKind::kZip, "deflate could not start");
  }
  // The 16 spare bytes leave room for the sync flush marker; should the estimate still fall short,
  // the loop grows the buffer.
  std::string out(deflateBound(&z, data.size()) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  for (;;) {
    if (z.total_out == out.size()) out.resize(out.size() * 2);
    // The output pointer is worked out again on each round, since a resize may have moved the
    // buffer.
    z.next_out = reinterpret_cast<Bytef*>(out.data() + z.total_out);
    z.avail_out = static_cast<uInt>(out.size() - z.total_out);
    const int rc = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    if (rc == Z_STREAM_ERROR) {
      deflateEnd(&z);
      return fail(StorageErrorKind::kZip, "deflate failed");
    }
    // A last piece is done when zlib reports the end of the stream. For the others, consumed input
    // is not enough: a full output buffer may mean that flush bytes are still waiting, so the loop
    // goes on until room is left over.
    if (last ? rc == Z_STREAM_END : z.avail_in == 0 && z.avail_out > 0) break;
  }
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::uint32_t crc_of(std::string_view data) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// Pieces deflated ahead of the writer at most, which bounds the memory the
// overlap costs.
std::size_t pieces_in_flight() {
  // hardware_concurrency may return 0 when the count is unknown; the clamp turns that into 2.
  return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 8);
}

// A byte range of one entry, named by the entry's index. An empty entry still yields one piece, of
// size 0 and with last set, so it gets its header and an ending stream.
struct Piece {
  std::size_t entry = 0;
  std::size_t offset = 0;
  std::size_t size = 0;
  bool last = false;
};

}  // namespace

// Runs a three-stage pipeline: a serial source cuts pieces, a parallel stage deflates them, and a
// serial stage puts them together in source order. The call blocks until the pipeline has drained,
// so the borrowed entry data must stay alive and unchanged until it returns.
StorageResult<void> ZipWriter::add_entries(std::span<const ZipEntryData> entries) {
  struct Done {
    Piece piece;
    std::uint32_t crc = 0;
    StorageResult<std::string> deflated;
  };
  std::size_t entry = 0;
  std::size_t offset = 0;
  // The source stage may run on another thread than the writing stage, so it watches this atomic
  // flag and not failure itself.
  std::atomic<bool> failed{false};
  std::optional<StorageError> failure;  // set by the serial writing stage only
  Deflated pending;                     // the entry whose pieces are arriving
  tbb::parallel_pipeline(
      pieces_in_flight(),
      tbb::make_filter<void, Piece>(
          tbb::filter_mode::serial_in_order,
          [&](tbb::flow_control& control) -> Piece {
            if (entry == entries.size() || failed.load()) {
              control.stop();
              return {};
            }
            const std::size_t total = entries[entry].data.size();
            // An entry of 2.5 MiB becomes pieces of 1 MiB, 1 MiB and 0.5 MiB, the third marked
            // last. One of exactly 1 MiB is a single last piece, with no empty one after it.
            Piece piece{entry, offset, std::min(kPieceBytes, total - offset), false};
            piece.last = offset + piece.size == total;
            offset += piece.size;
            if (piece.last) {
              ++entry;
              offset = 0;
            }
            return piece;
          }) &
          tbb::make_filter<Piece, Done>(
              tbb::filter_mode::parallel,
              [&](const Piece& piece) -> Done {
                const std::string_view data = entries[piece.entry].data;
                const std::string_view bytes = data.substr(piece.offset, piece.size);
                // 0 for an entry's first piece and the full 32 KiB for later ones, whose offset is
                // at least 1 MiB. The dictionary comes from the source data, so no piece waits for
                // the one before it.
                const std::size_t window = std::min(kWindowBytes, piece.offset);
                const std::string_view dictionary = data.substr(piece.offset - window, window);
                return {piece, crc_of(bytes), deflate_piece(bytes, dictionary, piece.last)};
              }) &
          tbb::make_filter<Done, void>(tbb::filter_mode::serial_in_order, [&](const Done& done) {
            // Pieces already in flight when a write fails still arrive here and are dropped.
            if (failure) return;
            if (!done.deflated) {
              failure = done.deflated.error();
            } else {
              // The CRC of the whole entry is built from the piece CRCs: the first replaces the
              // old value, and later ones are combined using their length. This depends on the
              // pieces arriving in order.
              pending.crc =
                  done.piece.offset == 0
                      ? done.crc
                      : static_cast<std::uint32_t>(crc32_combine(
                            pending.crc, done.crc, static_cast<z_off_t>(done.piece.size)));
              pending.data += *done.deflated;
              if (!done.piece.last) return;
              pending.size = entries[done.piece.entry].data.size();
              if (auto written = add_deflated(entries[done.piece.entry].name, pending); !written)
                failure = written.error();
              pending = {};
            }
            if (failure) failed.store(true);
          }));
  if (failure) return std::unexpected(*failure);
  return {};
}

// A write may take fewer bytes than asked, so this loops, retrying after a signal. offset_ grows
// by what was really written.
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

// Writes one complete entry. The record takes offset_ before the header goes out, since the
// central directory must point at that header, and joins entries_ after both writes succeed, so
// finish lists whole entries.
StorageResult<void> ZipWriter::add_deflated(std::string_view name, const Deflated& entry) {
  if (name.size() > 0xFFFF) return fail(StorageErrorKind::kZip, "entry name too long");
  Central c{std::string(name), entry.crc, entry.data.size(), entry.size, offset_};
  const bool zip64 = c.compressed >= k32 || c.size >= k32;
  std::string header;
  put32(header, 0x04034b50);
  put16(header, zip64 ? 45 : 20);
  put16(header, name_flags(name));
  put16(header, 8);  // deflate
  put16(header, 0);  // 00:00:00
  put16(header, kDosDate19800101);
  put32(header, c.crc);
  put32(header, zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(c.compressed));
  put32(header, zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(c.size));
  put16(header, static_cast<std::uint32_t>(name.size()));
  // 20 is a 4-byte tag and length followed by two 8-byte sizes, the uncompressed one first. A
  // local header carries both, even if one of them would fit in 32 bits.
  put16(header, zip64 ? 20 : 0);
  header += name;
  if (zip64) {
    put16(header, 1);
    put16(header, 16);
    put64(header, c.size);
    put64(header, c.compressed);
  }
  if (auto r = write(header); !r) return r;
  if (auto r = write(entry.data); !r) return r;
  entries_.push_back(std::move(c));
  return {};
}

// Writes the central directory, then the end records. Both are built in memory first, because the
// end records state the directory's size and position.
StorageResult<void> ZipWriter::finish() {
  std::string central;
  for (const Central& c : entries_) {
    const bool big_size = c.compressed >= k32 || c.size >= k32;
    const bool big_offset = c.offset >= k32;
    // Holds just the values whose 32-bit field is masked, in the fixed order size, compressed
    // size, offset. A small entry that starts at 5 GiB stores its offset alone: 8 bytes here, 12
    // with tag and length.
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
    put16(central, name_flags(c.name));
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
  // Taken before the directory is written, as write moves offset_.
  const std::uint64_t cd_offset = offset_;
  const std::uint64_t count = entries_.size();
  std::string end;
  const bool zip64 = count >= 0xFFFF || cd_offset >= k32 || central.size() >= k32;
  if (zip64) {
    const std::uint64_t record = cd_offset + central.size();
    put32(end, 0x06064b50);
    // The length of the rest of this record, without its signature and this field: 2 + 2 + 4 + 4 +
    // 4 × 8 = 44.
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
    // Points back to the ZIP64 end record, which starts right behind the central directory.
    put64(end, record);
    put32(end, 1);
  }
  put32(end, 0x06054b50);
  put16(end, 0);
  put16(end, 0);
  // Once ZIP64 records are present, the counts, size and offset here are masked together,
  // including those that would fit.
  put16(end, zip64 ? 0xFFFF : static_cast<std::uint32_t>(count));
  put16(end, zip64 ? 0xFFFF : static_cast<std::uint32_t>(count));
  put32(end, zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(central.size()));
  put32(end, zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(cd_offset));
  put16(end, 0);
  if (auto r = write(central); !r) return r;
  return write(end);
}

}  // namespace vmr::engine
