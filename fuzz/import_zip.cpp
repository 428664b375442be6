// The import's ZIP part reading on any bytes: every part either gives UTF-8
// text within the bound or nothing, never a crash.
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
  return 0;
}
