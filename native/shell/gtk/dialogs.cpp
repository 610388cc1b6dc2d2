/*
 * Registers three bridge commands that open a native save chooser, a message box and a confirm box
 * over the page's window. Each command first passes through a wrapper that refuses the call once
 * the window is gone, then reads its arguments and shows the dialog without waiting. A heap copy
 * of the Invoke travels with the dialog as signal data; the response handler settles the call
 * through it, then frees it and the dialog. A message, title, path or filters value of the wrong
 * type rejects the call before a dialog is created.
 */
#include <gtk/gtk.h>

#include <filesystem>
#include <string>

#include "shell/gtk/shell_window.h"

namespace vendaro::shell::gtk {
namespace {

using nlohmann::json;

// Returns nothing both for an absent optional argument and after rejecting the call, so a caller
// with optional arguments has to check call.answered() before it goes on. A JSON null counts as
// absent.
std::optional<std::string> string_arg(const Invoke& call, const char* key, bool required) {
  auto value = call.args().find(key);
  if (value == call.args().end() || value->is_null()) {
    if (required) call.reject(invalid_args_text(key, call.command(), "the argument is missing"));
    return std::nullopt;
  }
  if (!value->is_string()) {
    call.reject(invalid_args_text(key, call.command(), "expected a string"));
    return std::nullopt;
  }
  return value->get<std::string>();
}

// A modal message box that answers the call when it is dismissed; the page
// does not wait for it unless it awaits the promise.
void message_box(ShellWindow& w, const Invoke& call, const std::string& title, bool confirm) {
  auto message = string_arg(call, "message", true);
  if (!message) return;
  auto own_title = string_arg(call, "title", false);
  if (call.answered()) return;
  // The text goes in through "%s" because the function takes a printf format; the percent sign in
  // "50% done" would otherwise be read as a conversion.
  GtkWidget* dialog = gtk_message_dialog_new(
      w.window, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      confirm ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
      confirm ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s", message->c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), own_title ? own_title->c_str() : title.c_str());
  auto* pending = new Invoke(call);
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* dialog, int response, gpointer data) {
                     auto* pending = static_cast<Invoke*>(data);
                     // A lambda used as a C callback can capture nothing, so the kind of box is
                     // read back from the command name. Closing the box without a button gives a
                     // response other than OK, which resolves a confirm to false.
                     bool confirm = pending->command() == "dialog.confirm";
                     if (confirm)
                       pending->resolve(response == GTK_RESPONSE_OK);
                     else
                       pending->resolve();
                     delete pending;
                     gtk_widget_destroy(GTK_WIDGET(dialog));
                   }),
                   pending);
  gtk_widget_show(dialog);
}

// Options: title, defaultPath, filters [{name, extensions: [..]}], given
// directly or inside an `options` object.
void save_dialog(ShellWindow& w, const Invoke& call) {
  auto nested = call.args().find("options");
  if (nested != call.args().end() && nested->is_object()) {
    // The inner call reads its arguments from the nested object and passes its answer on to the
    // outer one. Arguments given beside `options` are then ignored.
    Invoke inner(
        call.command(), *nested, [call](const nlohmann::ordered_json& v) { call.resolve(v); },
        [call](const std::string& e) { call.reject(e); });
    save_dialog(w, inner);
    return;
  }
  auto title = string_arg(call, "title", false);
  auto default_path = string_arg(call, "defaultPath", false);
  if (call.answered()) return;
  auto filters = call.args().find("filters");
  if (filters != call.args().end() && !filters->is_null() && !filters->is_array()) {
    call.reject(invalid_args_text("filters", call.command(), "expected an array"));
    return;
  }

  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      title ? title->c_str() : "Save", w.window, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
  GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
  gtk_file_chooser_set_do_overwrite_confirmation(files, TRUE);
  if (default_path && !default_path->empty()) {
    std::filesystem::path proposed(*default_path);
    // "/home/a/report.csv" opens the folder /home/a and proposes report.csv; a relative
    // "out/report.csv" sets only the name.
    if (proposed.is_absolute() && proposed.has_parent_path())
      gtk_file_chooser_set_current_folder(files, proposed.parent_path().c_str());
    gtk_file_chooser_set_current_name(files, proposed.filename().c_str());
  }
  if (filters != call.args().end() && filters->is_array()) {
    for (const auto& entry : *filters) {
      if (!entry.is_object()) continue;
      GtkFileFilter* filter = gtk_file_filter_new();
      auto name = entry.find("name");
      if (name != entry.end() && name->is_string())
        gtk_file_filter_set_name(filter, name->get<std::string>().c_str());
      auto extensions = entry.find("extensions");
      if (extensions != entry.end() && extensions->is_array()) {
        for (const auto& ext : *extensions) {
          if (!ext.is_string()) continue;
          // "*.csv" in either letter case
          std::string pattern = "*.";
          // "csv" becomes "*.[cC][sS][vV]" and "mp3" becomes "*.[mM][pP]3".
          for (char c : ext.get<std::string>()) {
            if (g_ascii_isalpha(c)) {
              pattern += '[';
              pattern += g_ascii_tolower(c);
              pattern += g_ascii_toupper(c);
              pattern += ']';
            } else {
              pattern += c;
            }
          }
          gtk_file_filter_add_pattern(filter, pattern.c_str());
        }
      }
      gtk_file_chooser_add_filter(files, filter);
    }
  }

  auto* pending = new Invoke(call);
  g_signal_connect(chooser, "response",
                   G_CALLBACK(+[](GtkNativeDialog* chooser, int response, gpointer data) {
                     auto* pending = static_cast<Invoke*>(data);
                     if (response == GTK_RESPONSE_ACCEPT) {
                       char* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
                       // A chosen file without a local path yields NULL, which resolves to null
                       // just as a cancel does.
                       pending->resolve(path != nullptr ? json(path) : json(nullptr));
                       g_free(path);
                     } else {
                       pending->resolve(nullptr);
                     }
                     delete pending;
                     // The native chooser is a GObject but not a widget, so the reference held
                     // since its creation is dropped here instead of a widget being destroyed.
                     g_object_unref(chooser);
                   }),
                   pending);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

}  // namespace

void add_dialog_commands(ShellWindow& w, const std::string& product_name) {
  ShellWindow* target = &w;
  // The window test runs at each call and not at registration, because the commands outlive the
  // GTK window: the ShellWindow stays while its window pointer becomes null.
  auto guarded = [target](auto body) {
    return [target, body](const Invoke& call) {
      if (target->window == nullptr) {
        call.reject("The window is closed.");
        return;
      }
      body(*target, call);
    };
  };
  w.bridge->add_command("dialog.save", guarded(save_dialog));
  w.bridge->add_command("dialog.message", guarded([product_name](ShellWindow& w, const Invoke& call) {
                          message_box(w, call, product_name, false);
                        }));
  w.bridge->add_command("dialog.confirm", guarded([product_name](ShellWindow& w, const Invoke& call) {
                          message_box(w, call, product_name, true);
                        }));
}

}  // namespace vendaro::shell::gtk
