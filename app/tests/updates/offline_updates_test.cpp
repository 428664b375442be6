/*
 * Tests how offline installers on a drive are recognised by name, searched for, checked against
 * their signatures, ordered and offered. Files are written into temporary folders and signed with
 * a test key, then a scan of those folders or the inspection of a single file judges them. The
 * fixture holds the drive folder and the signer that put and scan share; some tests make a fresh
 * folder for each case instead, so that exactly one candidate is found. The last two tests run the
 * shell commands and read their answers and what they register.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "offline_installers.hpp"
#include "shell_fixture.hpp"
#include "signature_faults.hpp"
#include "update_commands.hpp"
#include "version.hpp"

namespace vmr::app::updates {
namespace {

namespace fs = std::filesystem;

// The tables below name versions on both sides of this one, so changing it means reworking their
// expectations.
const std::string kCurrent = "0.37.0";

class OfflineUpdates : public ::testing::Test {
 protected:
  testing::TempDir drive;
  testing::TestSigner signer;

  // Missing parent folders are created, so the path may lie in a subfolder. Without content the
  // text is built from the relative path, which makes the bytes differ from file to file. Signing
  // comes last because sign_file is given only the path of the finished file.
  fs::path put(const fs::path& relative, bool signed_file = true, std::string content = "") {
    const fs::path p = drive.path / relative;
    fs::create_directories(p.parent_path());
    testing::write_file(p, content.empty() ? "installer " + relative.string() : content);
    if (signed_file) signer.sign_file(p);
    return p;
  }
  std::vector<OfflineUpdateCandidate> scan() {
    return scan_offline_installers({drive.path}, kCurrent, signer.key());
  }
};

// The files are unsigned, so the name alone decides. The rows cover a leading v, a prerelease tag,
// upper case in name and extension, and a name with no version, which is listed but is neither
// newer nor current.
TEST_F(OfflineUpdates, NamesInTheLinuxKinds) {
  struct Case {
    const char* name;
    bool listed;
    std::optional<std::string> version;
    bool newer, current;
    const char* status;
  } cases[] = {
      {"Velmora-Setup-0.38.0-x64.AppImage", true, "0.38.0", true, false,
       "גרסה חדשה זמינה (0.38.0)"},
      {"Velmora-0.38.0-x86_64.AppImage", true, "0.38.0", true, false, "גרסה חדשה זמינה (0.38.0)"},
      {"velmora_0.38.0_amd64.deb", true, "0.38.0", true, false, "גרסה חדשה זמינה (0.38.0)"},
      {"velmora_v0.37.0_linux.deb", true, "0.37.0", false, true, "זהה לגרסה המותקנת"},
      {"vmr-tools-1.2.3-beta.1.deb", true, "1.2.3-beta.1", true, false,
       "גרסה חדשה זמינה (1.2.3-beta.1)"},
      {"VELMORA-0.36.1.APPIMAGE", true, "0.36.1", false, false, "גרסה ישנה מהמותקנת"},
      {"Velmora-Setup.AppImage", true, std::nullopt, false, false, "קובץ התקנה אופליין"},
      {"setup-0.40.0.AppImage", false, std::nullopt, false, false, ""},
      {"velmora-0.40.0.zip", false, std::nullopt, false, false, ""},
      {"velmora-0.40.0.exe", false, std::nullopt, false, false, ""},
  };
  for (const Case& c : cases) {
    const fs::path p = put(c.name, false);
    const auto got = inspect_offline_installer(p, kCurrent);
    ASSERT_EQ(got.has_value(), c.listed) << c.name;
    // Rows that must not be listed end here; their remaining columns are fillers that are not
    // compared.
    if (!got) continue;
    EXPECT_EQ(got->version, c.version) << c.name;
    EXPECT_EQ(got->is_newer, c.newer) << c.name;
    EXPECT_EQ(got->is_current, c.current) << c.name;
    // Inspection was given no key, so here the recommendation follows the version alone. A scan
    // does not recommend the same unsigned file.
    EXPECT_EQ(got->is_recommended, c.newer) << c.name;
    EXPECT_EQ(got->status, c.status) << c.name;
    EXPECT_EQ(got->drive_letter, std::nullopt) << c.name;
    // signature_verified is an optional, so this asks that it holds no value at all; a stored
    // false would fail here.
    EXPECT_FALSE(got->signature_verified) << c.name;
  }
}

// The whole JSON text is compared, so a new key, a changed key order or a verification result in
// the answer would fail, even though the file is signed.
TEST_F(OfflineUpdates, InspectionAnswerLeavesVerificationOut) {
  const fs::path p = put("Velmora-Setup-0.38.0-x64.AppImage");
  const auto c = inspect_offline_installer(p, kCurrent);
  ASSERT_TRUE(c);
  // The last raw string needs its own delimiter x because the text contains a closing bracket
  // followed by a quote, which would end a plain one. The path is inserted unescaped, which holds
  // as long as the temporary path has no characters that JSON escapes.
  EXPECT_EQ(write_offline_update_candidate(*c),
            R"({"filePath":")" + p.string() + R"(","fileName":"Velmora-Setup-0.38.0-x64.AppImage",)"
            R"("fileSize":)" + std::to_string(fs::file_size(p)) +
            R"(,"version":"0.38.0","isNewer":true,"isCurrent":false,"isRecommended":true,)"
            R"x("signaturePresent":true,"statusDescriptionHebrew":"גרסה חדשה זמינה (0.38.0)"})x");
}

// Of the five files, the one in Backup is left out for its folder's name and the one in
// updates/old for its depth. Updates is found despite its capital. The rest come newest first, not
// folder by folder.
TEST_F(OfflineUpdates, FoldersSearchedOneLevelByTheirWords) {
  put("ספרי קודש/velmora-0.39.0.AppImage");
  put("Backup/velmora-0.39.1.AppImage");
  put("updates/old/velmora-0.39.2.AppImage");
  put("Updates/velmora-0.39.3.deb");
  put("velmora-0.39.4.AppImage");
  std::vector<std::string> names;
  // The relative path is kept instead of the bare file name, so the comparison also shows which
  // folder each candidate came from.
  for (const auto& c : scan()) names.push_back(fs::relative(c.path, drive.path).string());
  EXPECT_EQ(names, (std::vector<std::string>{"velmora-0.39.4.AppImage", "Updates/velmora-0.39.3.deb",
                                             "ספרי קודש/velmora-0.39.0.AppImage"}));
}

TEST_F(OfflineUpdates, OrderAndRecommendation) {
  // Scan order is the names' byte order: a, b, c, d, e, f.
  put("a-velmora-0.36.0.AppImage");
  // This name and the one starting with f carry no version. Both end up behind every versioned
  // name, in scan order between themselves.
  put("b-velmora.AppImage");
  put("c-velmora-0.39.0.AppImage");
  put("d-velmora-0.38.0.AppImage");
  // Ties with c at 0.39.0: it must stay behind c in the list, and although its version is just as
  // high it gets no recommendation, as only one candidate may have it.
  put("e-velmora-0.39.0.AppImage");
  put("f-velmora-setup.deb");
  std::vector<std::string> names;
  std::vector<bool> recommended;
  for (const auto& c : scan()) {
    names.push_back(c.file_name);
    recommended.push_back(c.is_recommended);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"c-velmora-0.39.0.AppImage", "e-velmora-0.39.0.AppImage",
                                             "d-velmora-0.38.0.AppImage", "a-velmora-0.36.0.AppImage",
                                             "b-velmora.AppImage", "f-velmora-setup.deb"}));
  EXPECT_EQ(recommended, (std::vector<bool>{true, false, false, false, false, false}));
}

TEST(OfflineCandidateOrder, MixedListsStayConsistent) {
  // Versioned and unversioned candidates mixed in many orders: the sort must
  // stay a strict weak order (checked by the sanitizer build's library).
  std::vector<OfflineUpdateCandidate> list;
  // Repeated versions are there to produce ties, and the gaps between them scatter the unversioned
  // candidates through the list.
  const char* versions[] = {"1.0.0", "", "2.0.0", "", "1.0.0", "0.5.0", "", "2.0.0", "3.0.0"};
  for (int round = 0; round < 20; ++round) {
    list.clear();
    for (int i = 0; i < 9; ++i) {
      OfflineUpdateCandidate c;
      // Each round starts one entry further on, so round 2 begins with 2.0.0. Twenty rounds pass
      // through all nine rotations at least twice.
      const char* v = versions[(i + round) % 9];
      if (*v) c.version = v;
      // The name records the position before sorting. Single digits compare as text in the same
      // order as they do as numbers; with more than ten entries "10" would come before "2" and the
      // checks below would break.
      c.file_name = std::to_string(i);
      list.push_back(c);
    }
    sort_update_candidates(list);
    // Stays set once an unversioned candidate has been seen, so a versioned one anywhere later in
    // the list fails, not just the next neighbour.
    bool unversioned = false;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (!list[i].version) {
        unversioned = true;
        continue;
      }
      EXPECT_FALSE(unversioned) << "a versioned candidate after an unversioned one";
      if (i > 0 && list[i - 1].version) {
        // The earlier entry is the first argument, so a result of zero or more means the versions
        // descend.
        const int order = compare_versions(*list[i - 1].version, *list[i].version);
        EXPECT_GE(order, 0);
        if (order == 0) {
          EXPECT_LT(list[i - 1].file_name, list[i].file_name);  // scan order kept
        }
      } else if (i > 0 && !list[i - 1].version) {
        EXPECT_LT(list[i - 1].file_name, list[i].file_name);
      }
    }
  }
}

TEST_F(OfflineUpdates, SignatureDecidesWhatIsOffered) {
  // The literal is split because a hex escape takes in every hex digit that follows, and the E of
  // ELF is one.
  const std::string content = "\x7f" "ELF an offline installer";
  // The name states 0.40.0, above the current version, in every case, so only the signature can
  // hold back the offer. Cases with a genuine signature but no statement, or a statement about
  // other bytes, must be refused as well.
  for (const auto c : testing::kSignatureCases) {
    testing::TempDir stick;
    const fs::path p = stick.path / "Velmora-0.40.0.AppImage";
    testing::write_file(p, content);
    // Only kMissing returns nothing, and then no .sig file is written at all.
    if (auto text = testing::signature_for(signer, content, p.filename().string(), c))
      testing::write_file(p.string() + ".sig", *text);
    const auto found = scan_offline_installers({stick.path}, kCurrent, signer.key());
    ASSERT_EQ(found.size(), 1u);
    const bool good = c == testing::SignatureCase::kGood;
    // Present means only that a signature file is there: an oversized or altered one still counts,
    // and is then refused by verification.
    EXPECT_EQ(found[0].signature_present, c != testing::SignatureCase::kMissing)
        << testing::case_name(c);
    EXPECT_EQ(found[0].signature_verified, good) << testing::case_name(c);
    EXPECT_EQ(found[0].is_recommended, good) << testing::case_name(c);
  }
}

// A scan lists each installer as its signature truly states it: by the
// signed version, offered only under the signed name.
TEST_F(OfflineUpdates, SignedStatementDecidesVersionAndOffer) {
  const std::string bytes = "\x7f" "ELF an offline installer";
  const std::string mismatch =
      std::string(kSignedNameMismatchText) + "Velmora-0.36.0-x86_64.AppImage";
  // version is what the listing must show. With a genuine signature it is the stated version, so
  // the file renamed to 9.9.9 is listed as 0.36.0; when the signature is bad it is the one in the
  // file name. newer also serves as the expected recommendation.
  struct Case {
    const char* name;
    const char* file_name;
    std::function<std::string()> signature;
    std::optional<std::string> version;
    bool verified, newer;
    std::string status;
  } cases[] = {
      {"genuine", "Velmora-0.38.0-x86_64.AppImage",
       [&] { return signer.sign(bytes, "Velmora-0.38.0-x86_64.AppImage"); }, "0.38.0", true, true,
       "גרסה חדשה זמינה (0.38.0)"},
      {"renamed higher", "Velmora-9.9.9-x86_64.AppImage",
       [&] { return signer.sign(bytes, "Velmora-0.36.0-x86_64.AppImage"); }, "0.36.0", false,
       false, mismatch},
      {"a statement for another file", "Velmora-0.39.0-x86_64.AppImage",
       [&] {
         // The signature itself is genuine and covers these bytes. Only comparing the statement
         // with the file on the drive can refuse it.
         return signer.sign(bytes, testing::statement_for("other bytes", "Velmora-0.39.0-x86_64.AppImage"));
       },
       "0.39.0", false, false, std::string(kBadSignatureText)},
      {"a bit flipped in the file", "Velmora-0.39.0-x86_64.AppImage",
       [&] {
         // The file on the drive keeps its original bytes; it is the signed copy that differs by
         // one bit. The statement still describes the file, so the signature check has to catch
         // this.
         return *testing::signature_for(signer, bytes, "Velmora-0.39.0-x86_64.AppImage",
                                        testing::SignatureCase::kChangedByte);
       },
       "0.39.0", false, false, std::string(kBadSignatureText)},
      {"a bit flipped in the statement", "Velmora-0.39.0-x86_64.AppImage",
       [&] {
         // The flipped bit turns the stated 0.39.0 into 8.39.0. The expected version is still
         // 0.39.0, because a statement that fails verification must not be believed.
         return *testing::signature_for(signer, bytes, "Velmora-0.39.0-x86_64.AppImage",
                                        testing::SignatureCase::kRaisedVersion);
       },
       "0.39.0", false, false, std::string(kBadSignatureText)},
      {"an older release", "Velmora-0.36.0-x86_64.AppImage",
       [&] { return signer.sign(bytes, "Velmora-0.36.0-x86_64.AppImage"); }, "0.36.0", true,
       false, "גרסה ישנה מהמותקנת"},
      {"a name without its version", "Velmora.AppImage",
       [&] {
         // The name carries no version, so the statement is given one explicitly, and the listing
         // must take it from there.
         return signer.sign(bytes, testing::statement_for(bytes, "Velmora.AppImage", "0.39.0"));
       },
       "0.39.0", true, true, "גרסה חדשה זמינה (0.39.0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir stick;
    const fs::path p = stick.path / c.file_name;
    testing::write_file(p, bytes);
    // The signature is built only now, by calling the row's function, and is stored under the name
    // the file has on the drive, whatever name it states.
    testing::write_file(p.string() + ".sig", c.signature());
    const auto found = scan_offline_installers({stick.path}, kCurrent, signer.key());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].version, c.version);
    EXPECT_EQ(found[0].signature_verified, c.verified);
    EXPECT_EQ(found[0].is_newer, c.newer);
    EXPECT_EQ(found[0].is_recommended, c.newer);
    EXPECT_EQ(found[0].status, c.status);
  }
}

// What a drive may hold in an installer's place: each is passed over at
// once with its reason, nothing is hashed that could not be an installer.
TEST_F(OfflineUpdates, HostileEntriesArePassedOverWithTheirReasons) {
  const fs::path shm = "/dev/shm";
  struct stat drive_st {}, shm_st {};
  ASSERT_EQ(::stat(drive.path.c_str(), &drive_st), 0);
  // Different device numbers mean different filesystems. If they are equal or /dev/shm is absent,
  // the link to a file elsewhere is left out of both the setup and the expectations.
  const bool other_mount = ::stat(shm.c_str(), &shm_st) == 0 && shm_st.st_dev != drive_st.st_dev;
  testing::TempDir off_drive_dir;  // stands in when /dev/shm shares the drive's mount
  fs::path off_drive;
  if (other_mount) {
    // /dev/shm is shared by the whole machine, so the process id keeps test runs at the same time
    // apart.
    off_drive = shm / ("velmora-test-" + std::to_string(::getpid()) + ".AppImage");
    testing::write_file(off_drive, "\x7f" "ELF elsewhere");
  }
  // Each link gets a signature file under its own name, so a missing signature cannot be the
  // reason it is passed over.
  const auto link = [&](const char* name, const fs::path& target) {
    fs::create_symlink(target, drive.path / name);
    testing::write_file((drive.path / name).string() + ".sig", signer.sign("x", name));
  };
  // Procfs presents this as a regular file, so the type does not rule it out; being on another
  // filesystem does.
  link("velmora-0.40.0-pagemap.AppImage", "/proc/self/pagemap");
  if (other_mount) link("velmora-0.40.1-elsewhere.AppImage", off_drive);
  // Opening a pipe for reading normally blocks until a writer appears, and none ever does here, so
  // a scan that simply opened it would hang.
  ASSERT_EQ(::mkfifo((drive.path / "velmora-0.40.2-fifo.AppImage").c_str(), 0600), 0);
  // The expected reason is the type and not the place, so the kind of the target is judged before
  // the filesystem it lies on.
  link("velmora-0.40.3-zero.AppImage", "/dev/zero");
  // Sparse: 8 GiB that take no room, stated as such by its signature.
  const fs::path sparse = drive.path / "velmora-0.40.4-sparse.AppImage";
  // resize_file needs an existing file, and growing an empty one leaves a hole instead of written
  // blocks.
  testing::write_file(sparse, "");
  fs::resize_file(sparse, std::uint64_t{8} << 30);
  // The stated size equals the file's real size, so a mismatch cannot be what refuses it. The hash
  // is filler, since the file must be turned down before hashing.
  InstallerStatement huge{sparse.filename().string(), "0.40.4", std::uint64_t{8} << 30,
                          std::string(64, '0')};
  testing::write_file(sparse.string() + ".sig", signer.sign("", huge));
  // A link to a folder is not entered, whatever its name.
  fs::create_directory(drive.path / "elsewhere");
  // The target folder's own name is not one that is searched, while the link's name is. If the
  // link were followed, this installer would show up as a second candidate.
  put("elsewhere/velmora-0.40.5.AppImage");
  fs::create_directory_symlink(drive.path / "elsewhere", drive.path / "updates");

  const auto scan = scan_offline_drives({drive.path}, kCurrent, signer.key());
  // Removed before the first ASSERT, which would leave the test early; this file lies outside the
  // temporary folders and nothing else deletes it.
  if (other_mount) fs::remove(off_drive);
  EXPECT_FALSE(scan.timed_out);
  ASSERT_EQ(scan.candidates.size(), 1u);
  EXPECT_EQ(scan.candidates[0].file_name, sparse.filename().string());
  EXPECT_EQ(scan.candidates[0].status, kTooLargeText);
  // The fallback of true makes an unset result fail too: the scan must have said false.
  EXPECT_FALSE(scan.candidates[0].signature_verified.value_or(true));
  std::map<std::string, std::string> reasons;
  // Comparing complete maps also catches entries nobody expected. The folder link appears in
  // neither list. The sparse file is in both, as a candidate with its status and as a skipped
  // entry.
  for (const auto& s : scan.skipped) reasons[s.path.filename().string()] = s.reason;
  std::map<std::string, std::string> expected{
      {"velmora-0.40.0-pagemap.AppImage", "a link off the drive"},
      {"velmora-0.40.2-fifo.AppImage", "not a regular file"},
      {"velmora-0.40.3-zero.AppImage", "not a regular file"},
      {"velmora-0.40.4-sparse.AppImage", std::string(kTooLargeText)},
  };
  if (other_mount) expected["velmora-0.40.1-elsewhere.AppImage"] = "a link off the drive";
  EXPECT_EQ(reasons, expected);
}

// A drive of 100,000 entries: every one looked at by name, a bounded list
// kept, the signed installer among them still found and offered.
TEST_F(OfflineUpdates, AHundredThousandFilesKeepTheAnswerBounded) {
  const fs::path folder = drive.path / "velmora";
  fs::create_directory(folder);
  for (int i = 0; i < 100'000; ++i) {
    // Even numbers give 50,000 installer names, all of version 0.36.x and so older than the
    // current one; odd numbers give text files that are no candidates.
    const std::string name = i % 2 ? "notes-" + std::to_string(i) + ".txt"
                                   : "velmora-0.36." + std::to_string(i) + ".AppImage";
    const int fd = ::open((folder / name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  put("Velmora-0.38.0.AppImage");  // sorts before every other name
  ScanLimits limits;
  const auto scan = scan_offline_drives({drive.path}, kCurrent, signer.key(), limits);
  EXPECT_FALSE(scan.timed_out);
  ASSERT_EQ(scan.candidates.size(), limits.max_candidates);
  EXPECT_EQ(scan.candidates[0].file_name, "Velmora-0.38.0.AppImage");
  EXPECT_TRUE(scan.candidates[0].is_recommended);
  EXPECT_EQ(std::ranges::count(scan.candidates, true, &OfflineUpdateCandidate::is_recommended), 1);
  // The folder's 50,000 installers and the signed one make 50,001, and each one beyond the bound
  // must be reported. With a bound of 100, for example, that would be 49,901. The cast keeps the
  // subtraction signed, like the result of count.
  EXPECT_EQ(std::ranges::count(scan.skipped, std::string("too many installers"),
                               &SkippedEntry::reason),
            50'000 + 1 - static_cast<std::ptrdiff_t>(limits.max_candidates));
}

// The deadline holds the whole scan, hashing included: what is left when it
// passes is listed unverified, never offered.
TEST_F(OfflineUpdates, TheScanEndsAtItsDeadline) {
  // Large enough that hashing each asks the clock several times.
  const std::string eight_mib(8 << 20, 'x');
  put("velmora-0.38.0.AppImage", true, eight_mib);
  // One byte longer, so the two files differ in content as well as in name.
  put("velmora-0.39.0.AppImage", true, eight_mib + "y");
  // A clock that moves on by a millisecond at every reading; a first scan
  // counts the readings a whole scan takes.
  auto now = std::chrono::steady_clock::time_point{};
  ScanLimits limits;
  // The lambda refers to now itself, so setting now back to zero later restarts the clock that
  // limits already holds. Elapsed time equals the number of readings, which makes the cut
  // independent of the machine's speed.
  limits.clock = [&] { return now += std::chrono::milliseconds(1); };
  const auto whole = scan_offline_drives({drive.path}, kCurrent, signer.key(), limits);
  ASSERT_FALSE(whole.timed_out);
  const auto readings = now.time_since_epoch();
  // The second ends while the last file is hashed.
  now = {};
  // If the first scan took 40 readings, for example, this deadline would pass after 36, inside the
  // last file's hashing. A scan that reads the clock more often after hashing would need a larger
  // margin than 4.
  limits.deadline = std::chrono::duration_cast<std::chrono::milliseconds>(readings) -
                    std::chrono::milliseconds(4);
  const auto scan = scan_offline_drives({drive.path}, kCurrent, signer.key(), limits);
  EXPECT_TRUE(scan.timed_out);
  ASSERT_EQ(scan.candidates.size(), 2u);
  // The newest version leads the list although its check was cut off. The recommendation goes past
  // it to 0.38.0, which was verified in time.
  EXPECT_EQ(scan.candidates[0].file_name, "velmora-0.39.0.AppImage");
  EXPECT_EQ(scan.candidates[0].status, kScanTimeOutText);
  EXPECT_FALSE(scan.candidates[0].is_recommended);
  EXPECT_TRUE(scan.candidates[1].signature_verified.value_or(false));
  EXPECT_TRUE(scan.candidates[1].is_recommended);
}

// A folder bears the signature's name, so a mere test that the path exists would wrongly report a
// signature.
TEST_F(OfflineUpdates, SignatureFolderIsNotPresent) {
  const fs::path p = put("velmora-0.39.0.AppImage", false);
  fs::create_directory(p.string() + ".sig");
  const auto c = inspect_offline_installer(p, kCurrent);
  ASSERT_TRUE(c);
  EXPECT_FALSE(c->signature_present);
}

// Both roads, a drive's scan and a chosen file's inspection, judge a file
// alike: only a verified newer installer is offered, any other with the
// host's reason.
TEST_F(OfflineUpdates, VerdictIsTheSameOnBothRoads) {
  // The unsigned 0.36.0 is refused for its signature and not its age, so the signature is judged
  // first. The prereleases show that 0.37.0-rc.2 ranks below 0.37.0, while 0.38.0-rc.1 ranks above
  // it.
  struct Case {
    const char* name;
    bool signed_file;
    const char* verdict;
    const char* refusal;
  } cases[] = {
      {"velmora-0.40.0.AppImage", true, "newer", ""},
      {"velmora-0.38.0-rc.1.AppImage", true, "newer", ""},
      {"velmora-0.40.1.AppImage", false, "badSignature", "חתימת קובץ ההתקנה חסרה או אינה תקינה"},
      {"velmora-0.36.0.AppImage", false, "badSignature", "חתימת קובץ ההתקנה חסרה או אינה תקינה"},
      {"velmora-0.36.0.deb", true, "older", "גרסה ישנה מהמותקנת"},
      {"velmora-0.37.0-rc.2.AppImage", true, "older", "גרסה ישנה מהמותקנת"},
      {"velmora-0.37.0.AppImage", true, "current", "זהה לגרסה המותקנת"},
      // Judged by the version its signature states (the test signer's 0.0.0), not its name.
      {"velmora-setup.AppImage", true, "older", "גרסה ישנה מהמותקנת"},
  };
  // Version and key are replaced so that the command judges by the same values the scan below is
  // given.
  auto endpoints = production_update_endpoints();
  endpoints.current_version = kCurrent;
  endpoints.key = signer.key();
  for (const Case& c : cases) {
    testing::TempDir stick;
    const fs::path p = stick.path / c.name;
    testing::write_file(p, std::string("installer ") + c.name);
    if (c.signed_file) signer.sign_file(p);
    const auto scanned = scan_offline_installers({stick.path}, kCurrent, signer.key());
    ASSERT_EQ(scanned.size(), 1u) << c.name;
    EXPECT_EQ(scanned[0].verdict, c.verdict) << c.name;
    EXPECT_EQ(scanned[0].refusal, c.refusal) << c.name;
    // The string_view makes this a comparison of text; two plain char pointers would be compared
    // by address.
    EXPECT_EQ(scanned[0].installable, std::string_view(c.verdict) == "newer") << c.name;
    EXPECT_EQ(scanned[0].is_recommended, scanned[0].installable) << c.name;

    testing::TestShell t;
    {
      // The policy is held only inside these braces, so the command does not run while the test
      // still has it locked.
      auto policy = t.state().path_policy.lock();
      ASSERT_TRUE(policy);
      allow_path(**policy, p);  // as a file chosen in the open dialog is
    }
    CommandCall call;
    call.name = "vmr_inspect_offline_update";
    call.args = {{"filePath", p.string()}};
    std::string answer;
    // The answer is read right after the command returns, so the test relies on the reply having
    // been called by then.
    call.reply = Reply([&](bool ok, std::string payload) {
      EXPECT_TRUE(ok) << payload;
      answer = std::move(payload);
    });
    inspect_offline_update(t.shell, call, endpoints);
    // The verdict's keys end the answer; they must be those of the scan.
    const auto verdict_keys = [](const std::string& text) {
      const auto at = text.find(R"(,"verdict")");
      return at == std::string::npos ? std::string() : text.substr(at);
    };
    // verdict_keys returns an empty string when the key is absent, so without this check two
    // answers that both lack a verdict would count as equal.
    EXPECT_NE(verdict_keys(answer), "") << answer;
    EXPECT_EQ(verdict_keys(answer), verdict_keys(write_offline_update_candidate(scanned[0]))) << c.name;
    EXPECT_NE(answer.find(std::string(R"("signatureVerified":)") + (c.signed_file ? "true" : "false")), std::string::npos) << answer;
  }
}

TEST_F(OfflineUpdates, OnlyVerifiedCandidatesAreRegistered) {
  const fs::path good = put("velmora-0.39.0.AppImage");
  const fs::path unsigned_file = put("velmora-0.40.0.AppImage", false);
  testing::TestShell t;
  // Only the key is replaced. The current version stays the production one, so nothing below
  // speaks of newer or older.
  const auto e = [&] {
    auto endpoints = production_update_endpoints();
    endpoints.key = signer.key();
    return endpoints;
  }();
  CommandCall call;
  call.name = "vmr_scan_usb_updates";
  std::string answer;
  call.reply = Reply([&](bool ok, std::string payload) {
    EXPECT_TRUE(ok);
    answer = std::move(payload);
  });
  scan_usb_updates(t.shell, call, e, {drive.path});
  EXPECT_NE(answer.find("velmora-0.40.0.AppImage"), std::string::npos);  // listed, unverified
  // Taken only after the command has finished, which may need the policy itself.
  auto policy = t.state().path_policy.lock();
  ASSERT_TRUE(policy);
  // The set is searched with the key made from the normalized path, as a differently spelled path
  // to the same file could miss.
  EXPECT_TRUE((*policy)->update_files.contains(path_key(normalize_policy_path(good).path)));
  EXPECT_FALSE((*policy)->update_files.contains(path_key(normalize_policy_path(unsigned_file).path)));
}

}  // namespace
}  // namespace vmr::app::updates
