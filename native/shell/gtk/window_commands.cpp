/*
 * Registers the commands a page can call on its window and sends window events back to that page.
 * A call enters through the bridge, passes the closed-window check that add wraps around the
 * window and event handlers, and leaves as a resolve or reject on its Invoke. Listening and
 * unlistening edit the set of event names in ShellWindow, which emit_to_page consults before it
 * runs a script. The two app commands skip the wrapper, as they need nothing from the window.
 * Handlers call GTK directly, so they have to run on the GTK main thread.
 */
#include <gtk/gtk.h>

#include "shell/gtk/shell_window.h"

namespace vendaro::shell::gtk {
namespace {

using nlohmann::json;

// A true result means the call has already been rejected, so the caller must return without
// answering.
bool window_gone(ShellWindow& w, const Invoke& call) {
  if (w.window != nullptr) return false;
  call.reject("The window is closed.");
  return true;
}

// GDK reports geometry in logical pixels, so position and size are multiplied by the scale:
// 1280x720 at scale 2 becomes 2560x1440. A null monitor becomes JSON null.
json monitor_json(GdkMonitor* monitor) {
  if (monitor == nullptr) return nullptr;
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  int scale = gdk_monitor_get_scale_factor(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  // Physical pixels, as the page compares them with screen sizes.
  return json{{"name", model != nullptr ? json(model) : json(nullptr)},
              {"position", {{"x", area.x * scale}, {"y", area.y * scale}}},
              {"size", {{"width", area.width * scale}, {"height", area.height * scale}}},
              {"scaleFactor", scale}};
}

GdkMonitor* primary_monitor(GdkDisplay* display) {
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // A display without a marked primary (a bare X server) still has its first.
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0)
    monitor = gdk_display_get_monitor(display, 0);
  return monitor;
}

// Handlers wrapped here can use w.window without a null check, but must still check w.view. The
// bridge keeps a raw pointer to the window struct, so the struct must stay at the same address for
// as long as its commands can be called.
void add(ShellWindow& w, const char* name, std::function<void(ShellWindow&, const Invoke&)> body) {
  ShellWindow* target = &w;
  w.bridge->add_command(name, [target, body](const Invoke& call) {
    if (window_gone(*target, call)) return;
    body(*target, call);
  });
}

}  // namespace

void emit_to_page(ShellWindow& w, const std::string& event, const json& payload) {
  if (w.view == nullptr || !w.listened.contains(event)) return;
  // Both values are spliced in as JSON, which quotes and escapes them for the script. Invalid
  // UTF-8 in the payload is replaced, where the default dump would throw. The leading test makes
  // the script do nothing on a page that has not defined the function.
  std::string script = "window.__VENDARO_EMIT__ && window.__VENDARO_EMIT__(" + json(event).dump() +
                       ", " + payload.dump(-1, ' ', false, json::error_handler_t::replace) + ");";
  // The length -1 marks a null-terminated script; with no callback given, its result and errors
  // are ignored.
  webkit_web_view_evaluate_javascript(w.view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

void add_window_commands(ShellWindow& w, const AppContext& context) {
  add(w, "window.show", [](ShellWindow& w, const Invoke& call) {
    gtk_widget_show(GTK_WIDGET(w.window));
    call.resolve();
  });
  add(w, "window.set_focus", [](ShellWindow& w, const Invoke& call) {
    gtk_window_present(w.window);
    if (w.view != nullptr) gtk_widget_grab_focus(GTK_WIDGET(w.view));
    call.resolve();
  });
  add(w, "window.close", [](ShellWindow& w, const Invoke& call) {
    // Answer first: closing takes the page (and its promise) with it.
    call.resolve();
    GtkWindow* window = w.window;
    // The close runs from an idle callback, after this handler has returned. The extra reference
    // keeps the GtkWindow valid until then, even if it is destroyed in between, and the callback
    // gives it back.
    g_idle_add(
        [](gpointer data) -> gboolean {
          gtk_window_close(GTK_WINDOW(data));
          g_object_unref(data);
          return G_SOURCE_REMOVE;
        },
        g_object_ref(window));
  });
  add(w, "window.is_fullscreen",
      [](ShellWindow& w, const Invoke& call) { call.resolve(w.fullscreen); });
  add(w, "window.is_maximized", [](ShellWindow& w, const Invoke& call) {
    // GTK returns an integer gboolean; without the cast the page would get 1 or 0 in place of true
    // or false.
    call.resolve(static_cast<bool>(gtk_window_is_maximized(w.window)));
  });
  add(w, "window.set_fullscreen", [](ShellWindow& w, const Invoke& call) {
    auto value = call.args().find("fullscreen");
    // The end test comes first because the iterator may not be dereferenced there. Only a real
    // boolean passes: 1 or "true" is rejected.
    if (value == call.args().end() || !value->is_boolean()) {
      call.reject(invalid_args_text("fullscreen", call.command(),
                                    value == call.args().end() ? "the argument is missing"
                                                               : "expected a boolean"));
      return;
    }
    if (value->get<bool>())
      gtk_window_fullscreen(w.window);
    else
      gtk_window_unfullscreen(w.window);
    // This answers the request, not the finished change: w.fullscreen, which window.is_fullscreen
    // reports, is not updated here.
    call.resolve();
  });
  add(w, "window.maximize", [](ShellWindow& w, const Invoke& call) {
    gtk_window_maximize(w.window);
    call.resolve();
  });
  add(w, "window.unmaximize", [](ShellWindow& w, const Invoke& call) {
    gtk_window_unmaximize(w.window);
    call.resolve();
  });
  add(w, "window.scale_factor", [](ShellWindow& w, const Invoke& call) {
    call.resolve(gtk_widget_get_scale_factor(GTK_WIDGET(w.window)));
  });
  add(w, "window.available_monitors", [](ShellWindow& w, const Invoke& call) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w.window));
    json list = json::array();
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
      list.push_back(monitor_json(gdk_display_get_monitor(display, i)));
    call.resolve(list);
  });
  add(w, "window.primary_monitor", [](ShellWindow& w, const Invoke& call) {
    call.resolve(monitor_json(primary_monitor(gtk_widget_get_display(GTK_WIDGET(w.window)))));
  });
  add(w, "window.current_monitor", [](ShellWindow& w, const Invoke& call) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w.window));
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(w.window));
    // A window that was never shown has no place yet: it opens on the primary.
    GdkMonitor* monitor = native != nullptr ? gdk_display_get_monitor_at_window(display, native)
                                            : primary_monitor(display);
    call.resolve(monitor_json(monitor));
  });

  // An empty result means the call was already rejected, so the two handlers below simply do
  // nothing more.
  auto event_arg = [](const Invoke& call) -> std::optional<std::string> {
    auto value = call.args().find("event");
    if (value != call.args().end() && value->is_string()) return value->get<std::string>();
    call.reject(invalid_args_text("event", call.command(),
                                  value == call.args().end() ? "the argument is missing"
                                                             : "expected a string"));
    return std::nullopt;
  };
  add(w, "event.listen", [event_arg](ShellWindow& w, const Invoke& call) {
    if (auto event = event_arg(call)) {
      // Names form a set, so listening twice stores one entry and a single unlisten ends it.
      w.listened.insert(*event);
      call.resolve();
    }
  });
  add(w, "event.unlisten", [event_arg](ShellWindow& w, const Invoke& call) {
    if (auto event = event_arg(call)) {
      w.listened.erase(*event);
      call.resolve();
    }
  });

  // The handlers own copies of these strings, so they do not depend on the context outliving this
  // function.
  std::string name = context.product_name;
  std::string version = context.version;
  w.bridge->add_command("app.name", [name](const Invoke& call) { call.resolve(name); });
  w.bridge->add_command("app.version", [version](const Invoke& call) { call.resolve(version); });
}

}  // namespace vendaro::shell::gtk
