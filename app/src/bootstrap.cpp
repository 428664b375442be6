/*
 * Builds the script that hands the page its start data as a global object, followed by a timing
 * reporter when tracing is on. The inputs are copied into a record together with the capability
 * names from the host operation table, and a descriptor turns that record into JSON. The script
 * has to run before any page code that reads the global.
 */
#include "vmr/app/bootstrap.hpp"

#include <vector>

#include "vmr/app/command_answers.hpp"
#include "vmr/app/command_table.hpp"
#include "vmr/json/record_descriptor.hpp"
#include "vmr/json/record_reader.hpp"

namespace vmr::app {

namespace {

// Reports the page's milestones once per document, after the load event, one
// animation frame and a zero-delay timer; never disturbs the page.
constexpr std::string_view kTimingReporter = R"JS(
(function () {
  var reported = false;
  function entryTime(origin, name) {
    var list = performance.getEntriesByName(name);
    return list.length ? origin + list[0].startTime : null;
  }
  function report() {
    if (reported) return;
    reported = true;
    requestAnimationFrame(function () {
      setTimeout(function () {
        try {
          var origin = performance.timeOrigin;
          var nav = performance.getEntriesByType('navigation')[0] || {};
          var timings = {
            navStart: origin,
            htmlLoaded: origin + (nav.responseEnd || 0),
            scriptStart: entryTime(origin, 'vmr-script-start'),
            dclStart: origin + (nav.domContentLoadedEventStart || 0),
            uiBuilt: entryTime(origin, 'vmr-ui-built'),
            domContentLoaded: origin + (nav.domContentLoadedEventEnd || 0),
            fcp: entryTime(origin, 'first-contentful-paint')
          };
          var shell = window.__VMR_SHELL__;
          if (shell && typeof shell.invoke === 'function') {
            shell.invoke('vmr_report_startup_trace', { timings: timings }).catch(function () {});
          }
        } catch (e) {}
      }, 0);
    });
  }
  try {
    if (document.readyState === 'complete') report();
    else window.addEventListener('load', report, { once: true });
  } catch (e) {}
})();
)JS";

// The object as the page reads it: the inputs between the fixed platform
// and the fixed capability table.
struct BootstrapObject {
  // bootstrap_json fills this record by position, so a field moved here must be moved there too.
  std::string platform;
  std::optional<std::string> install_language;
  std::optional<std::string> startup_file;
  SettingsMap settings;
  std::vector<std::string> capabilities;
};

const json::RecordDescriptor<BootstrapObject>& bootstrap_object_descriptor() {
  using R = BootstrapObject;
  // The quoted keys are what the page reads. A C++ field can be renamed freely, but a changed key
  // also needs a change in the page.
  static const json::RecordDescriptor<R> d(
      "struct BootstrapObject", {
                                    json::required<&R::platform>("platform"),
                                    json::optional<&R::install_language>("installLanguage").null_when_absent(),
                                    json::optional<&R::startup_file>("startupFile").null_when_absent(),
                                    json::required<&R::settings>("settings"),
                                    json::required<&R::capabilities>("capabilities"),
                                });
  return d;
}
using BootstrapObjectReader = json::RecordOf<BootstrapObject, &bootstrap_object_descriptor>;

std::vector<std::string> capability_names() {
  std::vector<std::string> names;
  // The count only sizes the allocation; the loop decides what goes in, and operations with an
  // empty capability add nothing.
  names.reserve(kCapabilityCount);
  for (const auto& op : kHostOperations)
    if (!op.capability.empty()) names.emplace_back(op.capability);
  return names;
}

}  // namespace

std::string bootstrap_json(const BootstrapInputs& in) {
  // Built on the first call and kept, since the operation table is fixed; each call copies the
  // list into its own record.
  static const std::vector<std::string> capabilities = capability_names();
  const BootstrapObject object{"shell", in.install_language, in.startup_file, in.settings,
                               capabilities};
  // An object the page can read whatever happens: none of its fields then.
  return answer_record_or<BootstrapObjectReader>(object, "{}");
}

std::string bootstrap_script(const BootstrapInputs& in) {
  // The semicolon matters: the reporter begins with a parenthesis, and without the semicolon
  // JavaScript would read it as a call on the object just assigned. The assignment also comes
  // first, so the global is set before the reporter runs.
  std::string script = "window.__VMR_BOOTSTRAP__ = " + bootstrap_json(in) + ";\n";
  if (in.tracing) script += kTimingReporter;
  return script;
}

}  // namespace vmr::app
