// Restarting into the program an update installed: after the event loop has
// ended, the pending files are released, the page's process is ended, and
// this process becomes the installed executable with the same arguments.
#pragma once

#include <webkit/webkit.h>

#include <filesystem>

namespace plumo::app {

// Returns only when the program could not be started: then with status 101.
int restart_program(const std::filesystem::path& program, WebKitWebView* view, int argc,
                    char** argv);

}  // namespace plumo::app
