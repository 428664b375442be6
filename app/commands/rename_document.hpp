#pragma once
// The work of vmr_rename_document_file on two allowed paths. The answer is
// always an object: {"error":...,"success":false} or
// {"filePath":...,"success":true}.
#include <filesystem>
#include <functional>
#include <string>

namespace vmr::app {

// `before_rename` runs between the target test and the rename (tests use it
// to create the target in that gap).
std::string rename_document_file_job(const std::filesystem::path& old_path,
                                     const std::filesystem::path& new_path,
                                     const std::function<void()>& before_rename = {});

}  // namespace vmr::app
