#include "desktop/dialogs.hpp"

#include <future>

#include "desktop/tasks.hpp"

namespace plumo::desktop {

void show_file_dialog(GtkWindow* parent, const FileDialogOptions& options,
                      std::function<void(FileDialogResult)> done) {
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      nullptr, parent, options.save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
      nullptr, nullptr);
  GtkFileChooser* fc = GTK_FILE_CHOOSER(chooser);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  for (const auto& [name, extensions] : options.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, name.c_str());
    for (const auto& ext : extensions) gtk_file_filter_add_suffix(filter, ext.c_str());
    gtk_file_chooser_add_filter(fc, filter);
    g_object_unref(filter);
  }
  if (options.save && !options.suggested_name.empty())
    gtk_file_chooser_set_current_name(fc, options.suggested_name.c_str());
  if (!options.save) gtk_file_chooser_set_select_multiple(fc, options.multiple);
  if (!options.folder.empty()) {
    GFile* folder = g_file_new_for_path(options.folder.c_str());
    gtk_file_chooser_set_current_folder(fc, folder, nullptr);
    g_object_unref(folder);
  }

  auto* callback = new std::function<void(FileDialogResult)>(std::move(done));
  g_signal_connect(chooser, "response",
                   G_CALLBACK(+[](GtkNativeDialog* dialog, int response, gpointer data) {
                     auto* cb = static_cast<std::function<void(FileDialogResult)>*>(data);
                     FileDialogResult result;
                     if (response == GTK_RESPONSE_ACCEPT) {
                       result.cancelled = false;
                       GListModel* files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog));
                       for (guint i = 0; i < g_list_model_get_n_items(files); ++i) {
                         GFile* file = G_FILE(g_list_model_get_item(files, i));
                         char* path = g_file_get_path(file);
                         if (path)
                           result.paths.emplace_back(path);
                         else
                           result.not_a_path = true;
                         g_free(path);
                         g_object_unref(file);
                       }
                       g_object_unref(files);
                       if (result.paths.empty()) result.not_a_path = true;
                     }
                     (*cb)(std::move(result));
                     delete cb;
                     g_object_unref(dialog);
                   }),
                   callback);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

FileDialogResult run_file_dialog(GtkWindow* parent, const FileDialogOptions& options) {
  auto answer = std::make_shared<std::promise<FileDialogResult>>();
  auto future = answer->get_future();
  run_on_main([parent, options, answer] {
    show_file_dialog(parent, options,
                     [answer](FileDialogResult r) { answer->set_value(std::move(r)); });
  });
  return future.get();
}

}  // namespace plumo::desktop
