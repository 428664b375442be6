// The update commands' answers, byte for byte: each writer against a table of
// values, the members of each case in their fixed order, the optional ones
// left out, texts escaped and Hebrew as it is.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "installer_download.hpp"
#include "installer_launch.hpp"
#include "offline_installers.hpp"
#include "release_check.hpp"

namespace vmr::app::updates {
namespace {

// Covers the two ways a member can be missing: plain texts are written even when empty, while
// downloadUrl, publishedAt and error appear only when they were set.
TEST(UpdateAnswers, CheckResultsMatchTheirBytes) {
  UpdateCheckResult full;
  full.has_update = true;
  full.current_version = "0.37.0";
  full.latest_version = "0.39.0-rc.1";
  // Quotes here, and the newline, tab and backslash in the notes below, must come out as JSON
  // escapes, while the Hebrew letters stay as plain UTF-8.
  full.release_name = "ורסה \"39\"";
  full.release_notes = "שורה\nשנייה\t\\";
  full.release_url = "https://example.org/r/0.39";
  full.download_url = "https://example.org/Velmora-0.39.0-rc.1.AppImage";
  full.published_at = "2026-12-01T10:00:00Z";
  UpdateCheckResult failed;
  // A failed check reports the running version as the latest one, so the answer shows no update
  // alongside its error.
  failed.current_version = failed.latest_version = "0.37.0";
  failed.release_url = "https://github.com/velmora/velmora/releases";
  failed.error = "HTTP 404";
  UpdateCheckResult bare;  // every text empty, nothing optional
  UpdateCheckResult only_date = bare;
  // Assigned, though with no text: publishedAt is then written, whereas in bare, where it was
  // never assigned, the key is left out.
  only_date.published_at = "";
  // The table refers to the results above instead of copying them, so they have to be declared
  // before it and stay alive through the loop.
  struct Case {
    const char* name;
    const UpdateCheckResult& result;
    const char* bytes;
  } cases[] = {
      {"every member", full,
       R"({"hasUpdate":true,"currentVersion":"0.37.0","latestVersion":"0.39.0-rc.1",)"
       R"("releaseName":"ורסה \"39\"","releaseNotes":"שורה\nשנייה\t\\",)"
       R"("releaseUrl":"https://example.org/r/0.39",)"
       R"("downloadUrl":"https://example.org/Velmora-0.39.0-rc.1.AppImage",)"
       R"("publishedAt":"2026-12-01T10:00:00Z"})"},
      {"a failed check", failed,
       R"({"hasUpdate":false,"currentVersion":"0.37.0","latestVersion":"0.37.0",)"
       R"("releaseName":"","releaseNotes":"","releaseUrl":"https://github.com/velmora/velmora/releases",)"
       R"("error":"HTTP 404"})"},
      {"nothing known", bare,
       R"({"hasUpdate":false,"currentVersion":"","latestVersion":"","releaseName":"",)"
       R"("releaseNotes":"","releaseUrl":""})"},
      {"an empty date is still given", only_date,
       R"({"hasUpdate":false,"currentVersion":"","latestVersion":"","releaseName":"",)"
       R"("releaseNotes":"","releaseUrl":"","publishedAt":""})"},
  };
  for (const Case& c : cases) EXPECT_EQ(write_update_check_result(c.result), c.bytes) << c.name;
}

// Numbers are checked at both ends of their range, and results for members that must be held back
// even though the struct carries them.
TEST(UpdateAnswers, DownloadProgressAndResultsMatchTheirBytes) {
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(write_progress({}),
            R"({"percent":0,"transferredBytes":0,"totalBytes":0,"speedBytesPerSec":0,"etaSeconds":0})");
  // The largest 64-bit value has to be printed digit for digit. Passing it through a double would
  // round it up to 18446744073709551616.
  EXPECT_EQ(write_progress({100, kMax, kMax, kMax, 7}),
            R"({"percent":100,"transferredBytes":18446744073709551615,)"
            R"("totalBytes":18446744073709551615,"speedBytesPerSec":18446744073709551615,)"
            R"("etaSeconds":7})");
  // 512 of 2048 bytes is 25 percent; 512 bytes in 2 seconds is 256 a second; the 1536 bytes still
  // to come take 1536 / 256 = 6 seconds.
  EXPECT_EQ(write_progress(progress_at(512, 2048, std::chrono::seconds(2))),
            R"({"percent":25,"transferredBytes":512,"totalBytes":2048,"speedBytesPerSec":256,"etaSeconds":6})");

  // No signature field is set here, yet the expected text holds signatureVerified: the writer
  // gives it with a success.
  UpdateDownloadResult done;
  done.success = true;
  done.file_path = "/home/u/.local/share/velmora/updates/Velmora-0.38.0.AppImage";
  done.file_size = 4'194'304;
  done.sha256 = std::string(64, 'a');
  done.error = "left over";  // not answered on success
  UpdateDownloadResult refused;
  refused.error = "קובץ ההתקנה חורג מהגודל המרבי המותר";
  refused.file_path = "/tmp/partial";  // not answered on failure
  refused.file_size = 12;
  UpdateDownloadResult quoted;
  quoted.error = "bad \"name\"\\";
  // The expected text is joined from two raw literals around the 64 letters, so the quotes around
  // the hash belong to the literals on either side.
  EXPECT_EQ(write_download_result(done),
            R"({"success":true,"filePath":"/home/u/.local/share/velmora/updates/Velmora-0.38.0.AppImage",)"
            R"("fileSize":4194304,"sha256":")" +
                std::string(64, 'a') + R"(","signatureVerified":true})");
  EXPECT_EQ(write_download_result(refused),
            R"({"success":false,"error":"קובץ ההתקנה חורג מהגודל המרבי המותר"})");
  EXPECT_EQ(write_download_result(quoted), R"({"success":false,"error":"bad \"name\"\\"})");
  // A default result counts as a failure, and its error is written even though it is empty.
  EXPECT_EQ(write_download_result({}), R"({"success":false,"error":""})");
}

TEST(UpdateAnswers, LaunchResultsMatchTheirBytes) {
  // The success flag decides: an error text left in the result is dropped when the launch
  // succeeded.
  EXPECT_EQ(write_launch_result({true, "not answered"}), R"({"success":true})");
  EXPECT_EQ(write_launch_result({false, "קובץ ההתקנה לא נמצא"}),
            R"({"success":false,"error":"קובץ ההתקנה לא נמצא"})");
  EXPECT_EQ(write_launch_result({}), R"({"success":false,"error":""})");
}

// Takes four candidates through the states they pass in use, from a bare inspection to a judged
// offer or refusal. The same expected texts are then reused for the list writer.
TEST(UpdateAnswers, OfflineCandidatesMatchTheirBytes) {
  // As an inspection leaves it: no signature check, no verdict.
  OfflineUpdateCandidate inspected;
  inspected.path = "/media/u/stick/Velmora-0.38.0-x86_64.AppImage";
  inspected.file_path = inspected.path.string();
  inspected.file_name = "Velmora-0.38.0-x86_64.AppImage";
  inspected.file_size = 96'000'000;
  inspected.version = "0.38.0";
  // Only the inspection's own fields are set. signatureVerified, verdict, installable and refusal
  // stay out of the answer, but signaturePresent is written as false.
  inspected.is_newer = inspected.is_recommended = true;
  inspected.status = "גרסה חדשה זמינה (0.38.0)";
  // As a scan leaves an offered one, on a lettered drive.
  OfflineUpdateCandidate offered = inspected;
  // Only file_path changes; path keeps the value copied from inspected. The expected text shows
  // the drive path, so the writer answers with file_path, its single backslash escaped as two.
  offered.file_path = "E:\\Velmora-0.38.0-x86_64.AppImage";
  offered.drive_letter = "E";
  offered.signature_present = true;
  offered.signature_verified = true;
  // Called after the signature flags are set, because the verdict draws on them. Newer and
  // verified gives "newer" and installable, with no refusal.
  judge_offline_candidate(offered);
  // Refused by the signature, with no version in its name.
  OfflineUpdateCandidate refused;
  refused.file_path = "/media/u/stick/updates/velmora-setup.deb";
  refused.file_name = "velmora-setup.deb";
  refused.file_size = 13;
  refused.status = "חתימת קובץ ההתקנה חסרה או אינה תקינה";
  // Set to false, not left unset, so signatureVerified is written. The version stays unset and its
  // key is missing from the expected text.
  refused.signature_verified = false;
  // A failed signature gives "badSignature", and the status text is repeated as the refusal.
  judge_offline_candidate(refused);
  // The running version, verified.
  OfflineUpdateCandidate current = inspected;
  current.is_newer = current.is_recommended = false;
  current.is_current = true;
  current.status = "זהה לגרסה המותקנת";
  current.signature_present = true;
  current.signature_verified = true;
  // A good signature is not enough to be installable: the running version gets the verdict
  // "current", and its status becomes the refusal.
  judge_offline_candidate(current);

  // Some expected texts use the R"j( delimiter because the status ends in a bracket followed by a
  // quote, which would close a plain R"( literal early.
  struct Case {
    const char* name;
    const OfflineUpdateCandidate& candidate;
    const char* bytes;
  } cases[] = {
      {"inspected", inspected,
       R"({"filePath":"/media/u/stick/Velmora-0.38.0-x86_64.AppImage",)"
       R"("fileName":"Velmora-0.38.0-x86_64.AppImage","fileSize":96000000,"version":"0.38.0",)"
       R"("isNewer":true,"isCurrent":false,"isRecommended":true,"signaturePresent":false,)"
       R"j("statusDescriptionHebrew":"גרסה חדשה זמינה (0.38.0)"})j"},
      {"offered", offered,
       R"({"filePath":"E:\\Velmora-0.38.0-x86_64.AppImage",)"
       R"("fileName":"Velmora-0.38.0-x86_64.AppImage","fileSize":96000000,"version":"0.38.0",)"
       R"("isNewer":true,"isCurrent":false,"isRecommended":true,"driveLetter":"E",)"
       R"("signaturePresent":true,"signatureVerified":true,)"
       R"j("statusDescriptionHebrew":"גרסה חדשה זמינה (0.38.0)","verdict":"newer","installable":true})j"},
      {"refused", refused,
       R"({"filePath":"/media/u/stick/updates/velmora-setup.deb","fileName":"velmora-setup.deb",)"
       R"("fileSize":13,"isNewer":false,"isCurrent":false,"isRecommended":false,)"
       R"("signaturePresent":false,"signatureVerified":false,)"
       R"("statusDescriptionHebrew":"חתימת קובץ ההתקנה חסרה או אינה תקינה",)"
       R"("verdict":"badSignature","installable":false,)"
       R"("refusal":"חתימת קובץ ההתקנה חסרה או אינה תקינה"})"},
      {"current", current,
       R"({"filePath":"/media/u/stick/Velmora-0.38.0-x86_64.AppImage",)"
       R"("fileName":"Velmora-0.38.0-x86_64.AppImage","fileSize":96000000,"version":"0.38.0",)"
       R"("isNewer":false,"isCurrent":true,"isRecommended":false,"signaturePresent":true,)"
       R"("signatureVerified":true,"statusDescriptionHebrew":"זהה לגרסה המותקנת",)"
       R"("verdict":"current","installable":false,"refusal":"זהה לגרסה המותקנת"})"},
  };
  std::string list = "[";
  for (const Case& c : cases) {
    EXPECT_EQ(write_offline_update_candidate(c.candidate), c.bytes) << c.name;
    // The list starts as "[", so its size is above 1 only once an element is in, and the first one
    // gets no comma before it.
    list += (list.size() > 1 ? "," : "") + std::string(c.bytes);
  }
  // The candidates must stand in the same order as in the table, since the expected list was
  // joined in that order.
  EXPECT_EQ(write_offline_update_candidates({inspected, offered, refused, current}), list + "]");
  EXPECT_EQ(write_offline_update_candidates({}), "[]");
}

}  // namespace
}  // namespace vmr::app::updates
