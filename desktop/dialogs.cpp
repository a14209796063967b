/*
 * Shows GTK dialogs on the main thread and hands the user's choice back, by callback or by
 * blocking a worker. The blocking functions post a task with run_on_main and wait on a future; the
 * dialog's response handler fulfils the promise. Each handler also frees its heap-held data and
 * its dialog, so every dialog shown relies on its response to be cleaned up. The blocking
 * functions must not run on the main thread, whose loop has to deliver that response.
 */
#include "desktop/dialogs.hpp"

#include <future>

#include "desktop/tasks.hpp"

namespace plumo::desktop {

void show_file_dialog(GtkWindow* parent, const FileDialogOptions& options,
                      std::function<void(FileDialogResult)> done) {
  // A native chooser is no widget and no window owns it: the reference returned here is ours and
  // lasts until the response handler drops it.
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
    // The chooser took its own reference, so ours is released.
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

  // A GTK signal carries only a raw pointer, so the callback moves to the heap, where it outlives
  // this function. The response handler deletes it after its single use.
  auto* callback = new std::function<void(FileDialogResult)>(std::move(done));
  g_signal_connect(chooser, "response",
                   G_CALLBACK(+[](GtkNativeDialog* dialog, int response, gpointer data) {
                     auto* cb = static_cast<std::function<void(FileDialogResult)>*>(data);
                     FileDialogResult result;
                     // Other responses, such as cancel or closing, keep the defaults: cancelled is
                     // true and paths is empty.
                     if (response == GTK_RESPONSE_ACCEPT) {
                       result.cancelled = false;
                       GListModel* files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog));
                       for (guint i = 0; i < g_list_model_get_n_items(files); ++i) {
                         GFile* file = G_FILE(g_list_model_get_item(files, i));
                         char* path = g_file_get_path(file);
                         // g_file_get_path gives null for a file without a local path, such as
                         // some network locations. In a mixed choice the local paths are kept and
                         // not_a_path is set beside them.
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
  // std::function needs a copyable callable and a promise can only be moved, hence the shared
  // pointer. The task copies options but holds parent as a bare pointer, so the window must still
  // exist when the task runs.
  auto answer = std::make_shared<std::promise<FileDialogResult>>();
  auto future = answer->get_future();
  run_on_main([parent, options, answer] {
    show_file_dialog(parent, options,
                     [answer](FileDialogResult r) { answer->set_value(std::move(r)); });
  });
  return future.get();
}

bool run_message_dialog(GtkWindow* parent, const std::string& title, const std::string& text,
                        const std::string& confirm, const std::string& cancel) {
  auto answer = std::make_shared<std::promise<bool>>();
  auto future = answer->get_future();
  run_on_main([=] {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GtkWidget* dialog =
        gtk_message_dialog_new(parent, parent ? GTK_DIALOG_MODAL : GtkDialogFlags(0),
                               GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", title.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", text.c_str());
    gtk_dialog_add_button(GTK_DIALOG(dialog), cancel.c_str(), GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(dialog), confirm.c_str(), GTK_RESPONSE_ACCEPT);
    // Enter means no: granting access takes the confirm button itself.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    // This heap copy of the shared pointer keeps the promise alive until the response. Closing the
    // window also arrives as a response, one that is not ACCEPT, so the waiting worker gets false.
    auto* held = new std::shared_ptr<std::promise<bool>>(answer);
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, int response, gpointer data) {
                       auto* promise = static_cast<std::shared_ptr<std::promise<bool>>*>(data);
                       (*promise)->set_value(response == GTK_RESPONSE_ACCEPT);
                       delete promise;
                       gtk_window_destroy(GTK_WINDOW(d));
                     }),
                     held);
    gtk_window_present(GTK_WINDOW(dialog));
    G_GNUC_END_IGNORE_DEPRECATIONS
  });
  return future.get();
}

}  // namespace plumo::desktop
