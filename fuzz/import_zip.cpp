// The import's ZIP part reading on any bytes: every part either gives UTF-8
// text within the bound or nothing, the parts together stay within theirs,
// never a crash.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "import_file.hpp"
#include "vmr/base/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string archive(reinterpret_cast<const char*>(data), size);
  for (const char* name : {"word/document.xml", "word/styles.xml"}) {
    const auto text = vmr::app::read_zip_entry_text(archive, name, 1 << 20);
    if (text && (text->size() > (1u << 20) || !vmr::utf8::is_valid(*text))) std::abort();
  }
  // The five parts together stay within their shared bound, or are refused.
  if (const auto parts = vmr::app::read_word_parts(archive, 1 << 20)) {
    std::size_t total = 0;
    for (const auto& part : *parts) total += part ? part->size() : 0;
    if (total > (1u << 20)) std::abort();
  }
  return 0;
}
