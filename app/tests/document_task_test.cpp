// The shape every document command shares, through a command of the tests'
// own: its payload record, the order of its path checks, the document text,
// the fonts folder, the session job and the runtime's join-failure texts.
#include <gtest/gtest.h>

#include <atomic>
#include <regex>

#include "document_task.hpp"
#include "shell_fixture.hpp"
#include "vmr/app/dialog_options.hpp"
#include "vmr/engine/engine_error.hpp"

namespace vmr::app {
namespace {

namespace fs = std::filesystem;
using testing::rejected;
using testing::resolved;

// Two required fields, two optional paths and what the job should do.
struct ShapePayload {
  std::optional<std::string> input_path;
  nlohmann::json document;
  std::string file_path;
  std::optional<std::string> assets_from;
  std::optional<std::string> mode;
};

const json::RecordDescriptor<ShapePayload>& shape_payload_descriptor() {
  using R = ShapePayload;
  static const json::RecordDescriptor<R> d("struct ShapePayload",
                                           {
                                               json::optional<&R::input_path>("inputPath"),
                                               json::required<&R::document>("document"),
                                               json::required<&R::file_path>("filePath"),
                                               json::optional<&R::assets_from>("assetsFrom"),
                                               json::optional<&R::mode>("mode"),
                                           });
  return d;
}
using ShapePayloadReader = json::RecordOf<ShapePayload, &shape_payload_descriptor>;

struct ShapeInputs {
  std::optional<fs::path> input, file, assets;
  std::string document;
  std::optional<fs::path> fonts;
  SessionHandle session;
  std::string mode;
};

std::atomic<int> jobs_run{0};

nlohmann::json path_or_null(const std::optional<fs::path>& p) {
  return p ? nlohmann::json(p->string()) : nlohmann::json(nullptr);
}

// A session command of the test's own: its answer shows what reached the job.
void shape_command(Shell& shell, CommandCall& call) {
  auto payload = required_arg<ShapePayloadReader>(call, "payload");
  if (!payload) return call.reply.reject(payload.error());
  auto paths = check_paths(*shell.state,
                           {optional_path(payload->input_path), required_path(payload->file_path),
                            optional_path(payload->assets_from)});
  if (!paths) return call.reply.reject(paths.error());
  ShapeInputs inputs{(*paths)[0],
                     (*paths)[1],
                     (*paths)[2],
                     document_text(payload->document),
                     fonts_folder(*shell.state),
                     shell.state->session,
                     payload->mode.value_or("")};
  run_job(call, std::move(inputs), [](ShapeInputs in) {
    ++jobs_run;
    return run_session_job(*in.session,
                           [&](WorkspaceSession&) -> engine::EngineResult<std::string> {
                             if (in.mode == "throw") throw std::runtime_error("boom \"quoted\"\n");
                             if (in.mode == "throw-plain") throw 7;
                             if (in.mode == "engine")
                               return fail(engine::EngineErrorKind::kValidation,
                                           "No active document in workspace session");
                             return answer_json_value({{"assets", path_or_null(in.assets)},
                                                       {"document", in.document},
                                                       {"file", path_or_null(in.file)},
                                                       {"fonts", path_or_null(in.fonts)},
                                                       {"input", path_or_null(in.input)}});
                           });
  });
}

const CommandHandlers& shape_handlers() {
  static const CommandHandlers handlers = [] {
    CommandHandlers h = program_command_handlers();
    h.set("vmr_save_document", shape_command);
    return h;
  }();
  return handlers;
}

struct DocumentTask : ::testing::Test {
  testing::TestShell t;
  fs::path projects;
  void SetUp() override { projects = t.projects(); }
  testing::Answer shape(const nlohmann::json& payload) {
    return t.invoke(shape_handlers(), "vmr_save_document",
                    answer_json_value({{"payload", payload}}));
  }
  testing::Answer shape_text(std::string_view args) {
    return t.invoke(shape_handlers(), "vmr_save_document", args);
  }
  nlohmann::json seen(const nlohmann::json& payload) {
    const auto answer = shape(payload);
    EXPECT_TRUE(answer.ok) << answer.payload;
    return answer.ok ? nlohmann::json::parse(answer.payload) : nlohmann::json();
  }
};

TEST_F(DocumentTask, ArgumentErrorsStartNoJob) {
  const std::string prefix = "invalid args `payload` for command `vmr_save_document`: ";
  const struct {
    const char* args;
    std::string error;
  } cases[] = {
      {"{}", prefix + "command vmr_save_document missing required key payload"},
      {R"({"payload":[null,{},"/p"]})",
       prefix + "invalid length 3, expected struct ShapePayload with 5 elements"},
      {R"({"payload":[null,{},"/p",null,null,null]})",
       prefix + "invalid length 6, expected fewer elements in array"},
      {R"({"payload":{"document":{}}})", prefix + "missing field `filePath`"},
      {R"({"payload":{"filePath":"/p"}})", prefix + "missing field `document`"},
      {R"({"payload":{"document":{},"filePath":"/p","assetsFrom":3}})",
       prefix + "invalid type: integer `3`, expected a string"},
      {R"({"payload":"text"})",
       prefix + "invalid type: string \"text\", expected struct ShapePayload"},
  };
  const int before = jobs_run.load();
  for (const auto& c : cases) EXPECT_EQ(shape_text(c.args), rejected(c.error)) << c.args;
  EXPECT_EQ(jobs_run.load(), before);
}

TEST_F(DocumentTask, PathChecksInOrderRequiredFirst) {
  const std::string file = (projects / "book.vmr").string();
  const std::string outside = (t.dir.path / "elsewhere" / "a.vmr").string();
  const std::string other = (t.dir.path / "elsewhere" / "b.vmr").string();
  const struct {
    nlohmann::json payload;
    std::string error;  // empty: the job runs
  } cases[] = {
      // An empty optional path is absent and never checked.
      {{{"document", {}}, {"filePath", file}, {"inputPath", ""}, {"assetsFrom", ""}}, ""},
      // A path of spaces is checked like any other.
      {{{"document", {}}, {"filePath", file}, {"inputPath", "  "}}, "Access denied for path:   "},
      // An empty required path is checked, and refused here.
      {{{"document", {}}, {"filePath", ""}}, "Access denied for path: "},
      // The required path is checked before the optional one given first.
      {{{"document", {}}, {"filePath", outside}, {"inputPath", other}},
       "Access denied for path: " + outside},
      // Of two refused optional paths, the first in the command's order.
      {{{"document", {}}, {"filePath", file}, {"inputPath", other}, {"assetsFrom", outside}},
       "Access denied for path: " + other},
      {{{"document", {}}, {"filePath", file}, {"assetsFrom", outside}},
       "Access denied for path: " + outside},
  };
  const int before = jobs_run.load();
  int ran = 0;
  for (const auto& c : cases) {
    const auto answer = shape(c.payload);
    if (c.error.empty()) {
      ++ran;
      ASSERT_TRUE(answer.ok) << answer.payload;
      const auto got = nlohmann::json::parse(answer.payload);
      EXPECT_EQ(got["input"], nullptr);
      EXPECT_EQ(got["assets"], nullptr);
      EXPECT_EQ(got["file"], file);
    } else {
      EXPECT_EQ(answer, rejected(c.error)) << c.payload.dump();
    }
  }
  EXPECT_EQ(jobs_run.load(), before + ran);
  // The job gets the normalised paths.
  const auto got = seen({{"document", {}},
                         {"filePath", (projects / "." / "book.vmr").string()},
                         {"assetsFrom", projects.string() + "//a.vmr"}});
  EXPECT_EQ(got["file"], file);
  EXPECT_EQ(got["assets"], (projects / "a.vmr").string());
}

TEST_F(DocumentTask, DocumentTextAndFontsFolder) {
  const std::string file = (projects / "book.vmr").string();
  // A string reaches the job as that very text, an object as compact JSON
  // with its keys in byte order.
  EXPECT_EQ(seen({{"document", "{ \"b\" : 1, broken"}, {"filePath", file}})["document"],
            "{ \"b\" : 1, broken");
  EXPECT_EQ(seen(nlohmann::json::array({nullptr,
                                        {{"b", 1}, {"a", {{"d", 1}, {"c", "ש"}}}},
                                        file,
                                        nullptr,
                                        nullptr}))["document"],
            R"({"a":{"c":"ש","d":1},"b":1})");

  const fs::path fonts = t.state().fonts_dir;
  const auto fonts_seen = [&] { return seen({{"document", 1}, {"filePath", file}})["fonts"]; };
  fs::remove_all(fonts);
  EXPECT_EQ(fonts_seen(), nullptr);  // missing
  testing::write_text(fonts, "not a folder");
  EXPECT_EQ(fonts_seen(), nullptr);
  fs::remove(fonts);
  fs::create_directories(t.dir.path / "real-fonts");
  fs::create_directory_symlink(t.dir.path / "real-fonts", fonts);
  EXPECT_EQ(fonts_seen(), fonts.string());  // a link to a folder is followed
  fs::remove(fonts);
  fs::create_directories(fonts);
  EXPECT_EQ(fonts_seen(), fonts.string());
}

TEST_F(DocumentTask, SessionFailuresAndPanics) {
  const std::string file = (projects / "book.vmr").string();
  const auto with_mode = [&](const char* mode) {
    return shape({{"document", {}}, {"filePath", file}, {"mode", mode}});
  };
  // The engine's display text, unchanged.
  EXPECT_EQ(with_mode("engine"),
            rejected("Validation error: No active document in workspace session"));
  EXPECT_FALSE(t.state().session->poisoned());

  const auto plain = with_mode("throw-plain");
  EXPECT_FALSE(plain.ok);
  EXPECT_TRUE(std::regex_match(plain.payload, std::regex("task [0-9]+ panicked"))) << plain;
  ASSERT_TRUE(t.state().session->poisoned());
}

TEST_F(DocumentTask, PoisonedSessionLeavesTheOtherFileCommandsWorking) {
  const std::string file = (projects / "book.vmr").string();
  const auto panic = shape({{"document", {}}, {"filePath", file}, {"mode", "throw"}});
  EXPECT_FALSE(panic.ok);
  EXPECT_TRUE(std::regex_match(
      panic.payload, std::regex(R"(task [0-9]+ panicked with message "boom \\"quoted\\"\\n")")))
      << panic;
  EXPECT_EQ(shape({{"document", {}}, {"filePath", file}}),
            rejected("WorkspaceSession lock poisoned"));
  EXPECT_EQ(shape({{"document", {}}, {"filePath", file}}),
            rejected("WorkspaceSession lock poisoned"));

  // Everything that does not use the session still works.
  testing::write_text(projects / "a.txt", "abc");
  EXPECT_TRUE(t.invoke("vmr_read_import_file",
                       answer_json_value({{"filePath", (projects / "a.txt").string()}}))
                  .ok);
  EXPECT_EQ(t.invoke("vmr_rename_document_file",
                     answer_json_value({{"payload",
                                         {{"oldPath", (projects / "a.txt").string()},
                                          {"newPath", (projects / "b.txt").string()}}}})),
            resolved(answer_json_value(
                {{"filePath", (projects / "b.txt").string()}, {"success", true}})));
  EXPECT_EQ(t.invoke("vmr_show_open_dialog", "{}"), resolved("null"));
  EXPECT_EQ(t.invoke("vmr_save_draft_recovery", R"({"snapshot":[1]})"),
            resolved(R"({"success":true})"));
  EXPECT_EQ(t.invoke("vmr_load_draft_recovery", "{}"), resolved("[1]"));
  EXPECT_EQ(t.invoke("vmr_clear_draft_recovery", "{}"), resolved(R"({"success":true})"));
  EXPECT_EQ(t.invoke("vmr_decompress_raw", R"({"dataBase64":"AwA="})"), resolved("\"\""));
}

TEST(DocumentAnswers, RecordsKeepTheirTableOrder) {
  // A typed record is written in its declared order, not sorted.
  EXPECT_EQ(answer_record<DialogFilterReader>({"Word", {"docx"}}),
            R"({"name":"Word","extensions":["docx"]})");
}

}  // namespace
}  // namespace vmr::app
