#pragma once
// The program's main: GtkApplication on the session bus, the shell's
// services, setup in the primary's startup, the hand-over of a second start.
namespace vmr::app {

// Never returns to a caller that expects more: its value is the exit status.
int run_app(int argc, char** argv);

}  // namespace vmr::app
