// Native file dialogs (GtkFileChooserNative on GTK 4.8). Shown on the main thread;
// the blocking form is for worker threads that wait for the user's answer.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace plumo::desktop {

struct FileDialogOptions {
  bool save = false;
  std::string suggested_name;  // save dialog only
  std::string folder;          // starting folder, when given
  std::vector<std::pair<std::string, std::vector<std::string>>>
      filters;  // name, extensions without dots
  bool multiple = false;
};

struct FileDialogResult {
  bool cancelled = true;
  bool not_a_path = false;  // the choice is no local file
  std::vector<std::string> paths;
};

void show_file_dialog(GtkWindow* parent, const FileDialogOptions& options,
                      std::function<void(FileDialogResult)> done);

// From a worker thread: shows the dialog on the main thread and waits.
FileDialogResult run_file_dialog(GtkWindow* parent, const FileDialogOptions& options);

// A question with two buttons of custom labels (a GTK message dialog, modal to
// `parent` when given). From a worker thread: shown on the main thread and
// awaited; true only when the confirm button was chosen, false when the
// cancel button was or the dialog was closed.
bool run_message_dialog(GtkWindow* parent, const std::string& title, const std::string& text,
                        const std::string& confirm, const std::string& cancel);

}  // namespace plumo::desktop
