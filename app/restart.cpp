#include "app/restart.hpp"

#include <iostream>

#include "desktop/updater.hpp"
#include "fileio/pending_files.hpp"

namespace plumo::app {

int restart_program(const std::filesystem::path& program, WebKitWebView* view, int argc,
                    char** argv) {
  fileio::pending_files::release_all();  // exec runs no exit handlers
  // The page's process would otherwise outlive the program it belonged to.
  webkit_web_view_terminate_web_process(view);
  desktop::exec_program(program, argc, argv);
  std::cerr << "The application could not restart." << std::endl;
  return 101;
}

}  // namespace plumo::app
