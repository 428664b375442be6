#include "vmr/pdf/document_writer.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "fixture_book.hpp"

namespace vmr::pdf {
namespace {

std::string as_text(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

TEST(DocumentWriter, WritesTheFixtureBook) {
  PdfDocumentConfig config;
  config.page_numbers = true;
  config.compress_streams = false;
  const auto pages = testing::fixture_book();
  const auto pdf = write_pdf_document(pages, config, testing::font_store());
  ASSERT_TRUE(pdf.has_value()) << pdf.error().display();
  std::ofstream("/tmp/vmr_fixture.pdf", std::ios::binary) << as_text(*pdf);
}

}  // namespace
}  // namespace vmr::pdf
