// Velmora: the desktop program.
#include "gtk_app.hpp"

int main(int argc, char** argv) {
  return vmr::app::run_app(argc, argv);
}
