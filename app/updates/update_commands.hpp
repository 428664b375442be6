#pragma once
// The update commands of the settings dialog: the release check, the
// download, the scan of removable drives, the inspection of a chosen file,
// the installer launch and the release page.
#include "update_endpoints.hpp"
#include "vmr/app/dispatcher.hpp"

namespace vmr::app {

// The compiled-in feed, release page, running version and release key.
const updates::UpdateEndpoints& production_update_endpoints();

void add_update_commands(CommandHandlers& handlers);

// The commands' bodies on the given endpoints (the registered handlers pass
// the production ones).
void check_for_updates(Shell& shell, CommandCall& call, const updates::UpdateEndpoints& e);
void download_update(Shell& shell, CommandCall& call, const updates::UpdateEndpoints& e);
void scan_usb_updates(Shell& shell, CommandCall& call, const updates::UpdateEndpoints& e,
                      const std::vector<std::filesystem::path>& roots);
void inspect_offline_update(Shell& shell, CommandCall& call, const updates::UpdateEndpoints& e);
void apply_update(Shell& shell, CommandCall& call, const updates::UpdateEndpoints& e);
void open_release_url(Shell& shell, CommandCall& call, const updates::UpdateEndpoints& e);

}  // namespace vmr::app
