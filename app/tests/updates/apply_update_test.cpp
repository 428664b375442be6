/*
 * Runs the update commands through a shell whose handlers use test endpoints and a test signing
 * key, with a small recorder program playing the installer. A started recorder writes its
 * arguments to a .args file beside itself, so that file's presence or absence tells whether
 * something ran and with which switches. A typical test puts a signed file in the updates folder
 * or in a folder acting as a drive, tells the path policy about it, applies it, and then compares
 * the answer, the .args file and what is left in the updates folder.
 */
#include <gtest/gtest.h>
#include <glib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <future>
#include <thread>

#include "installer_launch.hpp"
#include "shell_fixture.hpp"
#include "signature_faults.hpp"
#include "test_endpoints.hpp"
#include "update_commands.hpp"

namespace vmr::app::updates {
namespace {

namespace fs = std::filesystem;
using testing::rejected;
using testing::resolved;

// The handlers of the update commands on the test's endpoints (handlers
// take no captures).
const UpdateEndpoints* g_endpoints = nullptr;

// The other commands keep the program's own handlers. The four replaced here read g_endpoints when
// they are called, so a test may still alter endpoints after the fixture is built.
CommandHandlers test_handlers() {
  CommandHandlers h = program_command_handlers();
  h.set("vmr_apply_update",
        [](Shell& s, CommandCall& c) { app::apply_update(s, c, *g_endpoints); });
  h.set("vmr_open_release_url",
        [](Shell& s, CommandCall& c) { app::open_release_url(s, c, *g_endpoints); });
  h.set("vmr_download_update",
        [](Shell& s, CommandCall& c) { app::download_update(s, c, *g_endpoints); });
  h.set("vmr_inspect_offline_update",
        [](Shell& s, CommandCall& c) { app::inspect_offline_update(s, c, *g_endpoints); });
  return h;
}

std::string json_text(const fs::path& p) {
  return nlohmann::json(p.string()).dump();
}

class ApplyUpdate : public ::testing::Test {
 protected:
  testing::TestShell t;
  testing::TestSigner signer;
  // Production values are kept except for the key, so that files signed by signer verify. signer
  // is declared above because members are initialised in that order.
  UpdateEndpoints endpoints = [this] {
    auto e = production_update_endpoints();
    e.key = signer.key();
    return e;
  }();
  // The comma sets g_endpoints before the handlers are built. endpoints has to be declared before
  // this member, so that the pointer leads to a finished object.
  CommandHandlers handlers = (g_endpoints = &endpoints, test_handlers());
  fs::path updates = t.state().data_dir / "updates";
  std::string recorder = testing::read_file(VMR_INSTALLER_RECORDER);

  // A signed copy of the recorder program under `folder` named `name`.
  fs::path installer(const fs::path& folder, const std::string& name,
                     testing::SignatureCase sig = testing::SignatureCase::kGood) {
    fs::create_directories(folder);
    const fs::path p = folder / name;
    testing::write_file(p, recorder);
    // signature_for may give nothing, and then no .sig file is written beside the installer.
    if (auto text = testing::signature_for(signer, recorder, name, sig))
      testing::write_file(p.string() + ".sig", *text);
    return p;
  }
  // Registers a file in the updates folder for starting; allow is for one the user chose
  // elsewhere. Without either, apply answers that access is denied.
  void register_file(const fs::path& p) {
    auto policy = t.state().path_policy.lock();
    register_update_file(**policy, p);
  }
  void allow(const fs::path& p) {
    auto policy = t.state().path_policy.lock();
    allow_path(**policy, p);
  }
  // silent is pasted in as raw JSON, so the caller can pass true, null or a wrongly typed value;
  // an empty text leaves the key out.
  testing::Answer apply(const fs::path& p, std::string_view silent = "") {
    std::string args = R"({"filePath":)" + json_text(p);
    if (!silent.empty()) args += std::string(R"(,"silent":)") + std::string(silent);
    return t.invoke(handlers, "vmr_apply_update", args + "}");
  }
  // The arguments the started recorder wrote, waiting for it (bounded).
  static std::optional<std::string> recorded_args(const fs::path& program) {
    const fs::path out = program.string() + ".args";
    // Up to 500 rounds of 10 ms, about five seconds. Each round also runs the default GLib main
    // context without blocking, so that work queued there is not held up by the wait.
    for (int i = 0; i < 500; ++i) {
      g_main_context_iteration(nullptr, FALSE);
      if (fs::exists(out)) {
        // The file may exist before its content is complete, so the recorder gets a moment to
        // finish writing.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return testing::read_file(out);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
  }
};

TEST_F(ApplyUpdate, SilentSwitchesAndNone) {
  struct Case {
    const char* silent;  // "" leaves the key out
    const char* args;
  } cases[] = {
      {"true", "/VERYSILENT\n/SUPPRESSMSGBOXES\n/NORESTART\n"},
      {"false", ""},
      {"null", ""},
      {"", ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case has its own file name, so a .args file from an earlier case cannot answer for a
    // later one.
    const fs::path p = installer(updates, "Velmora-0.38." + std::to_string(n++) + ".AppImage");
    register_file(p);
    EXPECT_EQ(apply(p, c.silent), resolved(R"({"success":true})")) << c.silent;
    // The result is an optional: an empty text means the program ran without switches, while no
    // value means it was not seen to run.
    EXPECT_EQ(recorded_args(p), c.args) << c.silent;
  }
  EXPECT_FALSE(apply(updates / "x.AppImage", "\"yes\"").ok);  // a mistyped switch
}

TEST_F(ApplyUpdate, PathsThatMayNotStart) {
  const fs::path p = installer(updates, "Velmora-0.38.0.AppImage");
  // The file exists and is signed, so only the missing registration refuses it. That is a
  // rejection of the call; the failures below are answers with success false.
  EXPECT_EQ(apply(p), rejected("Access denied for update path: " + p.string()));
  register_file(p);
  fs::remove(p);
  EXPECT_EQ(apply(p), resolved(R"({"success":false,"error":"קובץ ההתקנה לא נמצא"})"));
  fs::create_directory(p);
  EXPECT_EQ(apply(p), resolved(R"({"success":false,"error":"קובץ ההתקנה לא נמצא"})"));
}

TEST_F(ApplyUpdate, StartupDocumentIsNoInstaller) {
  const fs::path doc = t.dir.path / "book.vmr";
  testing::write_text(doc, "not an installer");
  // allow alone opens the way for the chosen .AppImage in the next test, but not for a document.
  allow(doc);  // as the start-up document is
  EXPECT_EQ(apply(doc), rejected("Access denied for update path: " + doc.string()));
}

TEST_F(ApplyUpdate, ChosenInstallerIsCopiedVerifiedAndStarted) {
  const fs::path chosen = installer(t.dir.path / "stick", "Velmora-0.39.0.AppImage");
  allow(chosen);
  EXPECT_EQ(apply(chosen), resolved(R"({"success":true})"));
  const fs::path copy = updates / "Velmora-0.39.0.AppImage";
  EXPECT_EQ(recorded_args(copy), "");
  EXPECT_EQ(testing::read_file(copy), recorder);
  EXPECT_FALSE(fs::exists(chosen.string() + ".args"));  // the original never ran
}

TEST_F(ApplyUpdate, EveryBadSignatureStartsNothing) {
  for (const auto c : testing::kSignatureCases) {
    for (const bool inside : {true, false}) {
      const std::string name = std::string("Velmora-0.38.0-") + (inside ? "in" : "out") + ".AppImage";
      // The names repeat from case to case, so a .args file left by the good one would read as a
      // start.
      fs::remove_all(updates);
      const fs::path p = installer(inside ? updates : t.dir.path / "stick", name, c);
      if (inside) register_file(p); else allow(p);
      const auto answer = apply(p);
      // For a file inside the folder this is p itself; for one outside it is the copy that would
      // run.
      const fs::path started = updates / name;
      if (c == testing::SignatureCase::kGood) {
        EXPECT_EQ(answer, resolved(R"({"success":true})"));
        EXPECT_TRUE(recorded_args(started)) << testing::case_name(c);
        continue;
      }
      EXPECT_EQ(answer,
                resolved(R"({"success":false,"error":"חתימת קובץ ההתקנה חסרה או אינה תקינה"})"))
          << testing::case_name(c) << (inside ? " inside" : " outside");
      // Nothing signals that a process was not started, so a wrongly started one gets 50 ms to
      // leave its .args file.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      EXPECT_FALSE(fs::exists(started.string() + ".args")) << testing::case_name(c);
      if (!inside) {
        EXPECT_FALSE(fs::exists(started)) << "the refused copy is deleted";
        // The folder has to be empty as a whole: a copied signature or a temporary file may not
        // stay behind either.
        EXPECT_TRUE(!fs::exists(updates) || fs::is_empty(updates));
      }
    }
  }
}

// What starts is decided by the signed statement, not by the file's name: a
// past release renamed to a higher version, or offered as it is, starts
// nothing, from the updates folder or from a drive.
TEST_F(ApplyUpdate, OnlyTheSignedNameAndNoPastReleaseStarts) {
  const std::string renamed =
      std::string(R"({"success":false,"error":")") + std::string(kSignedNameMismatchText) +
      R"(Velmora-0.36.0.AppImage"})";
  const std::string older = std::string(R"({"success":false,"error":")") +
                            std::string(kOlderInstallerText) + R"(0.36.0"})";
  // 0.37.0 still starts and 0.36.0 does not, which fixes the boundary. The renamed case pairs the
  // file name 9.9.9 with a statement for 0.36.0, and its answer names the signed one.
  struct Case {
    const char* name;
    const char* file_name;
    const char* signed_name;
    std::string answer;
  } cases[] = {
      {"genuine", "Velmora-0.38.0.AppImage", "Velmora-0.38.0.AppImage", R"({"success":true})"},
      {"the same version again", "Velmora-0.37.0.AppImage", "Velmora-0.37.0.AppImage",
       R"({"success":true})"},
      {"renamed higher", "Velmora-9.9.9.AppImage", "Velmora-0.36.0.AppImage", renamed},
      {"a past release", "Velmora-0.36.0.AppImage", "Velmora-0.36.0.AppImage", older},
  };
  for (const Case& c : cases) {
    for (const bool inside : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (inside ? " inside" : " outside"));
      fs::remove_all(updates);
      const fs::path folder = inside ? updates : t.dir.path / "stick";
      fs::create_directories(folder);
      const fs::path p = folder / c.file_name;
      testing::write_file(p, recorder);
      // Signed directly, since installer would sign the file's own name and the renamed case needs
      // two different ones.
      testing::write_file(p.string() + ".sig", signer.sign(recorder, c.signed_name));
      if (inside) register_file(p); else allow(p);
      EXPECT_EQ(apply(p), resolved(c.answer));
      const fs::path started = updates / c.file_name;
      if (c.answer == R"({"success":true})") {
        EXPECT_TRUE(recorded_args(started));
        continue;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      EXPECT_FALSE(fs::exists(started.string() + ".args"));
      if (!inside) {
        EXPECT_FALSE(fs::exists(started)) << "the refused copy is deleted";
      }
    }
  }
}

// The installer commands read and hash the file on the runtime's worker: the
// call returns to the window at once and the answer follows from the worker.
TEST_F(ApplyUpdate, InstallerCommandsAnswerFromTheWorker) {
  const fs::path chosen = installer(t.dir.path / "stick", "Velmora-0.39.0.AppImage");
  allow(chosen);
  struct Case {
    const char* command;
    const char* answer_holds;
  } cases[] = {
      {"vmr_inspect_offline_update", R"("signatureVerified":true)"},
      {"vmr_apply_update", R"({"success":true})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // The answer is kept with the id of the thread that gave it, to be compared with the
    // dispatcher's below. A second reply would make set_value throw.
    std::promise<std::pair<testing::Answer, std::thread::id>> answered;
    auto answer = answered.get_future();
    CommandCall call;
    call.name = c.command;
    call.args = nlohmann::json{{"filePath", chosen.string()}};
    call.reply = Reply([&answered](bool ok, std::string payload) {
      answered.set_value({{ok, std::move(payload)}, std::this_thread::get_id()});
    });
    // The command's first step waits for the path policy, held here: a
    // command run on the dispatching thread would not return until it is let go.
    auto policy = std::make_optional(t.state().path_policy.lock());
    ASSERT_TRUE(*policy);
    std::thread::id dispatcher;
    // Dispatching on a thread of its own keeps the test able to release the lock even if the call
    // blocks on it.
    auto returned = std::async(std::launch::async, [&] {
      dispatcher = std::this_thread::get_id();
      return invoke_dispatcher(t.shell, handlers, std::move(call));
    });
    const bool came_back =
        returned.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    EXPECT_TRUE(came_back) << "the dispatcher waited for the installer";
    // While the lock is held there can be no answer; one here would mean that the command did not
    // wait for the policy.
    EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    // This must come before returned.get(), which would otherwise wait for good on a dispatcher
    // stuck at the lock.
    policy.reset();  // let go
    ASSERT_TRUE(returned.get());
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const auto [got, replier] = answer.get();
    EXPECT_TRUE(got.ok);
    EXPECT_NE(got.payload.find(c.answer_holds), std::string::npos) << got.payload;
    EXPECT_NE(replier, dispatcher);
  }
  EXPECT_TRUE(recorded_args(updates / "Velmora-0.39.0.AppImage"));
}

// What stands at an installer's path cannot hold the worker or fill the
// disk: what is no regular file, a file larger than the cap, and a file of
// another size than its signature states are refused before they are read
// through, and nothing is started or left in the updates folder.
TEST_F(ApplyUpdate, HostileFilesAreRefusedUnread) {
  const std::string missing = R"({"success":false,"error":"קובץ ההתקנה לא נמצא"})";
  const std::string bad_signature =
      R"({"success":false,"error":"חתימת קובץ ההתקנה חסרה או אינה תקינה"})";
  const std::string too_large =
      R"({"success":false,"error":"קובץ ההתקנה חורג מהגודל המרבי המותר"})";
  constexpr std::uint64_t kSparse = std::uint64_t{8} << 30;  // takes no room
  // An 8 GiB hole under `name`, signed as stating `size` bytes.
  const auto sparse = [&](const fs::path& folder, const std::string& name, std::uint64_t size) {
    fs::create_directories(folder);
    const fs::path p = folder / name;
    testing::write_file(p, "");
    fs::resize_file(p, kSparse);
    // The statement is made by hand, so its size can agree with the 8 GiB on disk or not. With
    // 8589934592 stated, the cap is the ground for refusal; with 1000, the disagreement is.
    const InstallerStatement stated{name, "0.38.0", size, std::string(64, '0')};
    testing::write_file(p.string() + ".sig", signer.sign("", stated));
    return p;
  };
  struct Case {
    const char* name;
    std::function<fs::path()> make;
    bool inside;  // registered in the updates folder, else chosen on a drive
    std::string answer;
  } cases[] = {
      {"a FIFO", [&] {
         // Opening a FIFO for reading normally blocks until a writer comes, which would hold the
         // worker for good.
         fs::create_directories(updates);
         const fs::path p = updates / "Velmora-0.38.0-fifo.AppImage";
         EXPECT_EQ(::mkfifo(p.c_str(), 0600), 0);
         return p;
       }, true, missing},
      {"a link to /dev/zero", [&] {
         fs::create_directories(updates);
         const fs::path p = updates / "Velmora-0.38.0-zero.AppImage";
         // Reading /dev/zero never reaches an end, and the link puts it behind an ordinary
         // installer name.
         fs::create_symlink("/dev/zero", p);
         return p;
       }, true, missing},
      {"8 GiB, stated as such, registered",
       [&] { return sparse(updates, "Velmora-0.38.0-a.AppImage", kSparse); }, true, too_large},
      {"8 GiB, stated as such, on a drive",
       [&] { return sparse(t.dir.path / "stick", "Velmora-0.38.0-b.AppImage", kSparse); }, false,
       too_large},
      {"8 GiB, stated small, registered",
       [&] { return sparse(updates, "Velmora-0.38.0-c.AppImage", 1000); }, true, bad_signature},
      {"8 GiB, stated small, on a drive",
       [&] { return sparse(t.dir.path / "stick", "Velmora-0.38.0-d.AppImage", 1000); }, false,
       bad_signature},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(updates);
    fs::remove_all(t.dir.path / "stick");
    const fs::path p = c.make();
    if (c.inside) register_file(p); else allow(p);
    EXPECT_EQ(apply(p), resolved(c.answer));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(fs::exists(p.string() + ".args"));
    if (!c.inside) {
      EXPECT_TRUE(!fs::exists(updates) || fs::is_empty(updates));
    }
  }
}

TEST_F(ApplyUpdate, PlantedLinkAtTheCopyNameIsNotFollowed) {
  const fs::path target = t.dir.path / "victim.txt";
  testing::write_text(target, "keep me");
  fs::create_directories(updates);
  // The link waits at the dotted temporary name under which the copy is written. Were it followed,
  // the recorder's bytes would replace the text in victim.txt.
  fs::create_symlink(target, updates / ".Velmora-1.0.0.AppImage.copy.tmp");
  const fs::path chosen = installer(t.dir.path / "stick", "Velmora-1.0.0.AppImage");
  allow(chosen);
  EXPECT_EQ(apply(chosen), resolved(R"({"success":true})"));
  EXPECT_EQ(testing::read_text(target), "keep me");
  EXPECT_TRUE(recorded_args(updates / "Velmora-1.0.0.AppImage"));
}

TEST_F(ApplyUpdate, PackageGoesToTheOpener) {
  const fs::path deb = installer(updates, "velmora_0.38.0_amd64 #1.deb");
  register_file(deb);
  EXPECT_EQ(apply(deb, "true"), resolved(R"({"success":true})"));
  ASSERT_EQ(t.opener.opened.size(), 1u);
  // The space becomes %20 and # becomes %23; a bare # would begin the URI's fragment and cut the
  // file name short.
  EXPECT_EQ(t.opener.opened[0], "file://" + updates.string() + "/velmora_0.38.0_amd64%20%231.deb");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(fs::exists(deb.string() + ".args"));  // no process started
}

TEST_F(ApplyUpdate, NoZombieRemains) {
  const fs::path p = installer(updates, "Velmora-0.38.0-z.AppImage");
  register_file(p);
  ASSERT_EQ(apply(p), resolved(R"({"success":true})"));
  ASSERT_TRUE(recorded_args(p));
  // The child watch reaps it: no child of ours is left to wait for.
  bool reaped = false;
  for (int i = 0; i < 500 && !reaped; ++i) {
    g_main_context_iteration(nullptr, FALSE);
    siginfo_t info{};
    // With WNOHANG the call returns at once, and WNOWAIT leaves an ended child in place, so the
    // test does not reap it itself. ECHILD is the one result that means no child is left, running
    // or ended.
    reaped = ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 && errno == ECHILD;
    if (!reaped) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(reaped);
}

TEST_F(ApplyUpdate, DownloadedInstallerStarts) {
  testing::HttpsTestServer server;
  const auto served = testing::test_endpoints(server, signer);
  // Only the CA file is taken over, so that the test server's certificate is accepted; the key is
  // already signer's.
  endpoints.ca_file = served.ca_file;
  testing::TestResponse body;
  body.body = recorder;
  server.route("/v1/Velmora-0.38.0-x86_64.AppImage", body);
  testing::TestResponse sig;
  sig.body = signer.sign(recorder, "Velmora-0.38.0-x86_64.AppImage");
  server.route("/v1/Velmora-0.38.0-x86_64.AppImage.sig", sig);
  const auto downloaded = t.invoke(
      handlers, "vmr_download_update",
      R"({"downloadUrl":")" + server.url("/v1/Velmora-0.38.0-x86_64.AppImage") + "\"}");
  ASSERT_TRUE(downloaded.ok) << downloaded.payload;
  const auto answer = json::parse_value_tree(downloaded.payload);
  ASSERT_TRUE(answer && (*answer)["success"] == true) << downloaded.payload;
  const fs::path file = (*answer)["filePath"].get<std::string>();
  // There is no register_file before this: the download has to register the file itself, or apply
  // would be denied.
  EXPECT_EQ(apply(file), resolved(R"({"success":true})"));
  EXPECT_EQ(recorded_args(file), "");
  // The page saw the download's final event.
  ASSERT_FALSE(t.events.events.empty());
  EXPECT_EQ(t.events.events.back().first, "vmr:update-download-progress");
}

TEST_F(ApplyUpdate, ReleasePageOpensAsChecked) {
  // An https address is trimmed and opened with its letters as given. Another scheme, an empty
  // text, null or a left-out key leads to the release page.
  struct Case {
    const char* args;
    std::string opened;
  } cases[] = {
      {R"({"url":" HTTPS://example/x "})", "HTTPS://example/x"},
      {R"({"url":"https://example.org/r/1"})", "https://example.org/r/1"},
      {R"({"url":"file:///etc/passwd"})", endpoints.release_page_url},
      {R"({"url":""})", endpoints.release_page_url},
      {R"({"url":null})", endpoints.release_page_url},
      {R"({})", endpoints.release_page_url},
  };
  for (const Case& c : cases) {
    t.opener.opened.clear();
    EXPECT_EQ(t.invoke(handlers, "vmr_open_release_url", c.args), resolved("null")) << c.args;
    EXPECT_EQ(t.opener.opened, std::vector<std::string>{c.opened}) << c.args;
  }
  EXPECT_EQ(production_update_endpoints().release_page_url,
            "https://github.com/velmora/velmora/releases");
}

TEST_F(ApplyUpdate, InspectionOfAChosenFile) {
  const fs::path chosen = installer(t.dir.path / "stick", "Velmora-Setup-0.38.0-x64.AppImage");
  const fs::path text = t.dir.path / "stick" / "notes.txt";
  testing::write_text(text, "hello");
  // Asked before the path is allowed: inspection needs the policy's consent just as starting does.
  EXPECT_EQ(t.invoke(handlers, "vmr_inspect_offline_update", R"({"filePath":)" + json_text(chosen) + "}"),
            rejected("Access denied for update path: " + chosen.string()));
  allow(chosen);
  allow(text);
  const auto answer =
      t.invoke(handlers, "vmr_inspect_offline_update", R"({"filePath":)" + json_text(chosen) + "}");
  ASSERT_TRUE(answer.ok);
  EXPECT_NE(answer.payload.find(R"("isRecommended":true)"), std::string::npos) << answer.payload;
  // The file road gives the host's verdict too: a signed newer installer is offered.
  EXPECT_NE(answer.payload.find(R"("signatureVerified":true)"), std::string::npos) << answer.payload;
  // The closing brace is part of the text searched for, so these have to be the last fields of
  // their object.
  EXPECT_NE(answer.payload.find(R"("verdict":"newer","installable":true})"), std::string::npos) << answer.payload;
  // An allowed file that is no installer is answered with null, not with an error.
  EXPECT_EQ(t.invoke(handlers, "vmr_inspect_offline_update", R"({"filePath":)" + json_text(text) + "}"),
            resolved("null"));
}

}  // namespace
}  // namespace vmr::app::updates
