// The render payload and dialog options read through the command bridge,
// the success answer and the plugin-list answer.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "vmr/app/loaded_plugin.hpp"
#include "vmr/app/payload_args.hpp"

namespace {

using namespace vmr::app;

// Builds a call as the bridge would hand it over. The reply stays empty because the readers return
// their failures instead of answering, and args must be valid JSON or the parse throws.
CommandCall call_with(std::string name, std::string_view args, bool bytes = false) {
  return CommandCall{std::move(name), nlohmann::json::parse(args), bytes, Reply()};
}

// The messages are compared whole, so a change of wording or punctuation fails here.
TEST(PayloadArgs, RenderPayloadFailuresNameKeyAndCommand) {
  struct Case {
    const char* args;
    bool bytes;
    const char* error;
  };
  // The first two rows have the same arguments and differ only in the bytes flag, which changes
  // the reason given. The last shows that a payload may also be an array by position: four values
  // are refused for their count, before their content matters.
  const Case cases[] = {
      {"{}", false,
       "invalid args `payload` for command `vmr_render_pdf`: command vmr_render_pdf missing "
       "required key payload"},
      {"{}", true,
       "invalid args `payload` for command `vmr_render_pdf`: command vmr_render_pdf expected a "
       "value for key "
       "payload but the IPC call used a bytes payload"},
      {R"({"payload":{"options":{"bleed":"yes"}}})", false,
       "invalid args `payload` for command `vmr_render_pdf`: invalid type: string \"yes\", "
       "expected a boolean"},
      {R"({"payload":[null,null,null,null]})", false,
       "invalid args `payload` for command `vmr_render_pdf`: invalid length 4, expected struct "
       "RenderPayload "
       "with 5 elements"},
  };
  for (const Case& c : cases) {
    auto p = read_render_payload_arg(call_with("vmr_render_pdf", c.args, c.bytes));
    ASSERT_FALSE(p) << c.args;
    EXPECT_EQ(p.error(), c.error);
  }
  // All fields of the payload object may be left out; an absent output path stays without a value.
  auto empty = read_render_payload_arg(call_with("vmr_render_pdf", R"({"payload":{}})"));
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->output_path);
}

TEST(PayloadArgs, DialogOptionsMayBeAbsent) {
  for (const char* args : {"{}", R"({"options":null})"}) {
    auto none = read_dialog_options_arg(call_with("vmr_open_dialog", args));
    // There are two levels: the outer result says whether reading succeeded, the inner one whether
    // options were given. Absent and null both succeed with nothing inside.
    ASSERT_TRUE(none) << args;
    EXPECT_FALSE(*none) << args;
  }
  // The filter is written by position, name first and then the extensions; the object form is used
  // in the failing case below.
  auto some = read_dialog_options_arg(call_with(
      "vmr_open_dialog", R"({"options":{"defaultPath":"/d","filters":[["Velmora",["vmr"]]]}})"));
  ASSERT_TRUE(some);
  ASSERT_TRUE(*some);
  EXPECT_EQ((*some)->filters->at(0).extensions, std::vector<std::string>{"vmr"});
  auto bad = read_dialog_options_arg(
      call_with("vmr_open_dialog", R"({"options":{"filters":[{"name":"x"}]}})"));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(),
            "invalid args `options` for command `vmr_open_dialog`: missing field `extensions`");
}

TEST(PayloadArgs, Answers) {
  std::pair<bool, std::string> got;
  const Reply reply([&got](bool ok, std::string text) { got = {ok, std::move(text)}; });
  // The value false is still a successful answer: ok stays true and only the JSON text says false.
  respond_success(reply, false);
  EXPECT_EQ(got, std::make_pair(true, std::string(R"({"success":false})")));
  const Reply failing([&got](bool ok, std::string text) { got = {ok, std::move(text)}; });
  // An error becomes a failed answer whose text is the plain message, without JSON around it.
  respond_success(failing, std::unexpected(std::string("Atomic save failed: disk full")));
  EXPECT_EQ(got, std::make_pair(false, std::string("Atomic save failed: disk full")));
}

TEST(PluginList, LeavesOutWhatAPluginLacks) {
  LoadedPlugin bare;
  // Values go by declaration order. The empty braces stand for the author, the enabled state, the
  // permissions and the minimum version, which must then be missing from the text.
  bare.manifest = PluginManifest{"p1", "Plugin", "1.0.0", "d", {}, "index.js", {}, {}, {}};
  bare.dir_path = "/plugins/p1";
  bare.source_type = "js";
  // A copy, so the changes below leave the bare plugin as it is.
  LoadedPlugin full = bare;
  full.manifest.author = "א";
  // Differs from the plugin's own enabled state below, so that mixing up the two would show.
  full.manifest.enabled = false;
  full.manifest.permissions = std::vector<std::string>{"document"};
  full.manifest.min_vmr_version = "0.2";
  full.compiled_code = "run()";
  full.enabled = true;
  full.error = "bad";
  full.safe_mode_blocked = true;
  const LoadedPlugin plugins[] = {bare, full};
  // The order of keys matters, as the text is compared whole. An empty compiledCode is still
  // written, while error appears only when set. One literal needs the delimiter x because the code
  // "run()" followed by a quote would end a plain raw string.
  EXPECT_EQ(write_plugin_list(plugins),
            R"([{"manifest":{"id":"p1","name":"Plugin","version":"1.0.0","description":"d","main":"index.js"},)"
            R"("dirPath":"/plugins/p1","sourceType":"js","compiledCode":"","enabled":false,"safeModeBlocked":false},)"
            R"({"manifest":{"id":"p1","name":"Plugin","version":"1.0.0","description":"d","author":"א",)"
            R"("main":"index.js","enabled":false,"permissions":["document"],"minVmrVersion":"0.2"},)"
            R"x("dirPath":"/plugins/p1","sourceType":"js","compiledCode":"run()","enabled":true,"error":"bad",)x"
            R"("safeModeBlocked":true}])");
  EXPECT_EQ(write_plugin_list({}), "[]");
}

}  // namespace
