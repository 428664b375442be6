// The update services on endpoints of the caller's choosing: version rules,
// the network diagnosis, installer names, the release check, the download,
// signatures, offline installers, removable drives and the launch. Every
// key, CA and cap option lives here only; the program has none.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "document_task.hpp"
#include "installer_download.hpp"
#include "installer_launch.hpp"
#include "network_diagnosis.hpp"
#include "offline_installers.hpp"
#include "parse_number.hpp"
#include "probe.hpp"
#include "release_check.hpp"
#include "removable_roots.hpp"
#include "shell_state.hpp"
#include "update_commands.hpp"
#include "vmr/app/release_info.hpp"
#include "version.hpp"

namespace {

using namespace vmr;
namespace fs = std::filesystem;
namespace up = app::updates;

// The options that take a value, and the rest in order.
struct Options {
  // Option names are stored with their dashes, in command-line order, so lookups must include the
  // dashes too.
  std::vector<std::pair<std::string, std::string>> values;
  std::vector<std::string> flags;
  std::vector<std::string> rest;
  // The first match wins, so a repeated option keeps its first value: "--cap 1 --cap 2" gives "1".
  // The result is a copy and does not depend on the Options object.
  std::optional<std::string> get(std::string_view name) const {
    for (const auto& [k, v] : values)
      if (k == name) return v;
    return std::nullopt;
  }
  bool has(std::string_view flag) const {
    return std::ranges::find(flags, flag) != flags.end();
  }
};

// Sorts the arguments by the two lists the caller gives, which therefore decide what each
// subcommand accepts. On failure the message is already printed, so callers just return 2, the
// code usage_error stands for.
std::optional<Options> parse_options(probe::Args args, std::vector<std::string_view> with_value,
                                     std::vector<std::string_view> flags) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    if (std::ranges::find(with_value, a) != with_value.end()) {
      // Only a missing value is an error. The next argument is taken whatever it looks like: in
      // "--data --cap" the text "--cap" becomes the value of --data.
      if (i + 1 >= args.size()) {
        probe::usage_error(std::string(a) + " needs a value");
        return std::nullopt;
      }
      o.values.emplace_back(std::string(a), std::string(args[++i]));
    } else if (std::ranges::find(flags, a) != flags.end()) {
      o.flags.emplace_back(a);
    } else if (a.starts_with("--")) {
      // Reached only by names in neither list, because both are searched before the dashes are
      // looked at.
      probe::usage_error("unknown option: " + std::string(a));
      return std::nullopt;
    } else {
      o.rest.emplace_back(a);
    }
  }
  return o;
}

// The production endpoints with the options' key, CA and cap in place.
std::optional<up::UpdateEndpoints> endpoints_of(const Options& o) {
  up::UpdateEndpoints e = app::production_update_endpoints();
  if (auto key_text = o.get("--pubkey")) {
    auto key = up::parse_release_key(*key_text);
    // The text is tried as a key first, so anything that parses as one is never opened as a file.
    if (!key) {
      // A key file in place of the key itself.
      key = up::parse_release_key(app::read_outside_file(*key_text, up::kMaxSignatureBytes).value_or(""));
    }
    // Both readings have failed by now; the message quotes the option as typed, whether it was
    // meant as a key or a path.
    if (!key) {
      probe::usage_error("--pubkey is no minisign public key: " + *key_text);
      return std::nullopt;
    }
    e.key = *key;
  }
  if (auto ca = o.get("--ca")) e.ca_file = fs::path(*ca);
  if (auto cap = o.get("--cap")) {
    const auto bytes = probe::parse_number<std::uint64_t>(*cap);
    if (!bytes) {
      probe::usage_error("--cap needs a number of bytes");
      return std::nullopt;
    }
    e.size_cap = *bytes;
  }
  // The base is joined as typed and the path added here begins with a slash, so the base should
  // not end in one.
  if (auto base = o.get("--api-base"))
    e.feed_url = *base + "/repos/" + std::string(app::release::kOwner) + "/" +
                 std::string(app::release::kName) + "/releases/latest";
  return e;
}

// Returns 0 so that a subcommand can end with its output. The exit code therefore says nothing
// about what the text reports.
int print(std::string_view text) {
  std::cout << text << '\n';
  return 0;
}

int run_version_compare(probe::Args args) {
  if (args.size() != 2) return probe::usage_error("version-compare needs A B");
  return print(std::to_string(up::compare_versions(args[0], args[1])));
}

int run_network_error(probe::Args args) {
  if (args.size() != 1) return probe::usage_error("network-error needs TEXT");
  return print(up::send_error_text(args[0]));
}

int run_installer_name(probe::Args args) {
  if (args.size() != 1) return probe::usage_error("installer-name needs URL");
  return print(up::installer_name(args[0]));
}

int run_update_check(probe::Args args) {
  // Only these two options are accepted, so --pubkey or --cap is refused here as unknown.
  const auto o = parse_options(args, {"--api-base", "--ca"}, {});
  if (!o) return 2;
  if (!o->rest.empty()) return probe::usage_error("update-check takes no operands");
  const auto e = endpoints_of(*o);
  if (!e) return 2;
  return print(up::write_update_check_result(up::fetch_latest_release(*e)));
}

// Each progress event as one JSON line on stderr.
struct StderrEvents final : app::EventSink {
  // The event name is dropped and only the payload written. Using stderr keeps stdout for the
  // final result. The length is passed along because a string_view need not end in a null byte.
  void emit(std::string_view, std::string_view payload) override {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(payload.size()), payload.data());
  }
};

int run_download(probe::Args args) {
  const auto o = parse_options(args, {"--data", "--ca", "--pubkey", "--cap"}, {});
  if (!o) return 2;
  // Both are checked before anything is fetched; the call below dereferences the --data value
  // without testing it again.
  if (!o->get("--data") || o->rest.size() != 1)
    return probe::usage_error("download needs --data DIR and URL");
  const auto e = endpoints_of(*o);
  if (!e) return 2;
  StderrEvents events;
  const auto r = up::download_update_installer(*e, *o->get("--data"), o->rest[0], &events, {});
  return print(up::write_download_result(r));
}

int run_verify_installer(probe::Args args) {
  const auto o = parse_options(args, {"--pubkey"}, {});
  if (!o) return 2;
  if (o->rest.size() != 1) return probe::usage_error("verify-installer needs FILE");
  const auto e = endpoints_of(*o);
  if (!e) return 2;
  // Of the endpoints only the key matters here: the production key, unless --pubkey replaced it.
  const auto verified = up::verify_installer(o->rest[0], e->key);
  if (!verified) return probe::service_error(verified.error());
  return print("verified");
}

int run_offline_inspect(probe::Args args) {
  const auto o = parse_options(args, {"--pubkey"}, {});
  if (!o) return 2;
  if (o->rest.size() != 1) return probe::usage_error("offline-inspect needs FILE");
  const auto e = endpoints_of(*o);
  if (!e) return 2;
  const auto c = up::inspect_offline_installer(o->rest[0], e->current_version);
  // A file that yields no candidate prints null and still exits with 0, so callers must read the
  // output.
  return print(c ? up::write_offline_update_candidate(*c) : "null");
}

int run_offline_scan(probe::Args args) {
  const auto o = parse_options(args, {"--pubkey"}, {});
  if (!o) return 2;
  const auto e = endpoints_of(*o);
  if (!e) return 2;
  std::vector<fs::path> roots(o->rest.begin(), o->rest.end());
  // The drives are searched for only when no root was named; any operand replaces that search
  // entirely.
  if (roots.empty()) roots = up::removable_roots();
  return print(up::write_offline_update_candidates(
      up::scan_offline_installers(roots, e->current_version, e->key)));
}

int run_removable_roots(probe::Args args) {
  const auto o = parse_options(args, {"--mountinfo", "--sysfs"}, {});
  if (!o) return 2;
  if (!o->rest.empty()) return probe::usage_error("removable-roots takes no operands");
  // The defaults are the running system's own mount table and device tree. The options put another
  // file or folder in their place, so the search can run on prepared data.
  for (const fs::path& root : up::removable_roots(o->get("--mountinfo").value_or("/proc/self/mountinfo"),
                                                  o->get("--sysfs").value_or("/sys")))
    std::cout << root.string() << '\n';
  return 0;
}

// The steps depend on their order: the data folder goes into the environment, the shell is built,
// the file is registered with the path policy, and only then is the update applied.
int run_apply_update(probe::Args args) {
  const auto o = parse_options(args, {"--data", "--pubkey"}, {"--silent"});
  if (!o) return 2;
  if (!o->get("--data") || o->rest.size() != 1)
    return probe::usage_error("apply-update needs --data DIR and FILE");
  const auto e = endpoints_of(*o);
  if (!e) return 2;
  ::setenv("VMR_USER_DATA_DIR", o->get("--data")->c_str(), 1);
  // The shell gets no arguments of its own; the data folder reaches it through the environment
  // variable, which has to be set before the build.
  probe::Args none;
  auto p = probe::build_probe_shell(none);
  if (!p) return 1;
  {
    // The inner block ends the policy lock before apply_update gets the same state. Held any
    // longer, it would block a callee that takes the lock itself.
    auto policy = p->shell.state->path_policy.lock();
    if (!policy) return probe::service_error(policy.error());
    // Registers the same operand text that apply_update is given below, so the two must stay
    // alike.
    app::register_update_file(**policy, o->rest[0]);
  }
  const auto r = up::apply_update(*p->shell.state, *e, p->shell.opener, o->rest[0],
                                  o->has("--silent"));
  if (!r) return probe::service_error(r.error());
  return print(up::write_launch_result(*r));
}

}  // namespace

// The usage texts are written by hand, so a change to a parse_options list needs the same change
// here.
VMR_PROBE_COMMAND("version-compare", "A B", run_version_compare);
VMR_PROBE_COMMAND("network-error", "TEXT", run_network_error);
VMR_PROBE_COMMAND("installer-name", "URL", run_installer_name);
VMR_PROBE_COMMAND("update-check", "[--api-base URL] [--ca FILE]", run_update_check);
VMR_PROBE_COMMAND("download", "--data DIR [--ca FILE] [--pubkey KEY] [--cap BYTES] URL",
                  run_download);
VMR_PROBE_COMMAND("verify-installer", "[--pubkey KEY] FILE", run_verify_installer);
VMR_PROBE_COMMAND("offline-inspect", "[--pubkey KEY] FILE", run_offline_inspect);
VMR_PROBE_COMMAND("offline-scan", "[--pubkey KEY] [ROOT...]", run_offline_scan);
VMR_PROBE_COMMAND("removable-roots", "[--mountinfo FILE] [--sysfs DIR]", run_removable_roots);
VMR_PROBE_COMMAND("apply-update", "--data DIR [--pubkey KEY] [--silent] FILE", run_apply_update);
