#include "vmr/app/bootstrap.hpp"

#include "vmr/app/command_table.hpp"
#include "vmr/json/writer.hpp"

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

void optional_string(json::Writer& w, const std::optional<std::string>& v) {
  if (v)
    w.string_value(*v);
  else
    w.null_value();
}

}  // namespace

std::string bootstrap_json(const BootstrapInputs& in) {
  std::string out;
  json::Writer w(out, json::Layout::kCompact);
  w.begin_object();
  w.key("platform");
  w.string_value("shell");
  w.key("installLanguage");
  optional_string(w, in.install_language);
  w.key("startupFile");
  optional_string(w, in.startup_file);
  w.key("settings");
  write_settings_object(w, in.settings);
  w.key("capabilities");
  w.begin_array();
  for (const auto& op : kHostOperations)
    if (!op.capability.empty()) w.string_value(op.capability);
  w.end_array();
  w.end_object();
  return out;
}

std::string bootstrap_script(const BootstrapInputs& in) {
  std::string script = "window.__VMR_BOOTSTRAP__ = " + bootstrap_json(in) + ";\n";
  if (in.tracing) script += kTimingReporter;
  return script;
}

}  // namespace vmr::app
