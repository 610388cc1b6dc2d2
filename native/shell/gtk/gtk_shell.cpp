// The shell on GTK 3 + WebKitGTK 4.1: one GtkWindow with a WebKitWebView per
// configured window, the asset table under the app:// scheme, and the bridge
// through a script message handler that answers each call's promise.
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <sys/stat.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "shell/bridge.h"
#include "shell/gtk/main_thread.h"
#include "shell/gtk/shell_window.h"
#include "shell/page_script.h"
#include "shell/page_security.h"
#include "shell/shell.h"

namespace vendaro::shell {
namespace gtk {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Makes the folder (and missing parents) with mode 0700, and narrows the
// folder itself to 0700 when it already existed.
bool make_private_dir(const std::filesystem::path& dir) {
  // Walks the path from the root, so /a/b/c tries /, /a, /a/b and /a/b/c in turn and makes those
  // that are missing. EEXIST is accepted because something else may create a folder between the
  // test and mkdir. The closing chmod is needed since mkdir leaves an existing folder's mode
  // alone; if the mode cannot be changed, the function fails.
  std::error_code ec;
  std::filesystem::path partial;
  for (const auto& part : dir) {
    partial /= part;
    if (partial.empty() || std::filesystem::is_directory(partial, ec)) continue;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return ::chmod(dir.c_str(), 0700) == 0;
}

// Keeps the page's promise answerable after the handler returned; a call
// that is dropped unanswered still settles the promise.
struct Reply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;  // of the page's message, for the answer's value
  bool sent = false;
  Reply(WebKitScriptMessageReply* r, JSCContext* c)
      : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}
  ~Reply() {
    // Runs when the last shared_ptr to this Reply goes, and must send before the two references
    // are dropped because send uses both.
    if (!sent) send(R"({"ok":false,"error":"The command ended without an answer."})");
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }
  void send(const std::string& text) {
    if (sent) return;
    sent = true;
    // The page parses the text: {"ok":true,"value":..} or {"ok":false,"error":".."}.
    JSCValue* value = jsc_value_new_string(context, text.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
  }
};

// Builds the compact JSON that Reply::send passes to the page; for example, true with 5 gives
// {"ok":true,"value":5}. The replace handler swaps invalid UTF-8 for U+FFFD, where dump would
// otherwise throw.
std::string answer_text(bool ok, const ordered_json& value) {
  ordered_json answer = ok ? ordered_json{{"ok", true}, {"value", value}}
                           : ordered_json{{"ok", false}, {"error", value}};
  return answer.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

// Answers one asset request, errors included, with the same set of headers. The body moves into a
// heap string that the GBytes points into without copying; the GBytes callback frees it once the
// stream and WebKit have let go, which may be after this function returns.
void respond(WebKitURISchemeRequest* request, unsigned status, const char* reason,
             std::string_view content_type, std::string body) {
  auto* owned = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                             [](gpointer p) { delete static_cast<std::string*>(p); },
                                             owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, status, reason);
  std::string type(content_type);
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  soup_message_headers_append(headers, "Content-Security-Policy", content_security_policy().c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  // The response takes over the headers, which is why they are not released below with the other
  // objects.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

class GtkShell;

// Gives the program a window through call_on_main_thread. Each method tests w->window inside the
// work it passes on, since on_destroyed may clear the pointer before that work runs. A closed
// window and an empty result from call_on_main_thread give the same answer: false, or nothing for
// is_visible.
class GtkWindowHandle final : public WindowHandle {
 public:
  explicit GtkWindowHandle(ShellWindow* window) : window_(window) {}
  std::optional<bool> is_visible() override {
    auto answer = call_on_main_thread<std::optional<bool>>([w = window_]() -> std::optional<bool> {
      if (w->window == nullptr) return std::nullopt;
      return static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(w->window)));
    });
    return answer ? *answer : std::nullopt;
  }
  bool show() override {
    return call_on_main_thread<bool>([w = window_] {
             if (w->window == nullptr) return false;
             gtk_widget_show(GTK_WIDGET(w->window));
             return true;
           }).value_or(false);
  }
  bool set_focus() override {
    return call_on_main_thread<bool>([w = window_] {
             if (w->window == nullptr) return false;
             gtk_window_present(w->window);
             if (w->view != nullptr) gtk_widget_grab_focus(GTK_WIDGET(w->view));
             return true;
           }).value_or(false);
  }

 private:
  ShellWindow* window_;  // lives as long as the shell
};

// Owns the windows, the WebKit context and the bridge key of one run. The order is constructor,
// create_web_context, then run, because create_window needs the context. Callbacks registered with
// WebKit and GTK hold raw pointers to this object and its ShellWindows, so neither may move or go
// while they can fire.
class GtkShell final : public Shell, public AppHandle {
 public:
  // The one origin computed here feeds the bridge's check, the navigation policy and the script's
  // allow list, so the three agree on which pages are the application's own.
  explicit GtkShell(ShellConfig config) : config_(std::move(config)), key_(make_bridge_key()) {
    page_origin_ = config_.development ? origin_of(config_.context.dev_url)
                                       : std::string(ASSET_ORIGIN);
  }

  ~GtkShell() override {
    if (web_context_ != nullptr) g_object_unref(web_context_);
  }

  void create_web_context() {
    WebKitWebsiteDataManager* data = nullptr;
    const auto& dir = config_.website_data_dir;
    // An empty dir stays empty and takes the in-memory branch below.
    std::filesystem::path absolute = dir.empty() ? dir : std::filesystem::absolute(dir);
    if (!absolute.empty() && make_private_dir(absolute) && make_private_dir(absolute / "cache")) {
      data = webkit_website_data_manager_new("base-data-directory", absolute.c_str(),
                                             "base-cache-directory", (absolute / "cache").c_str(),
                                             nullptr);
    } else {
      std::fprintf(stderr,
                   "Vendaro: the webview data folder %s could not be made; the page's "
                   "storage is kept in memory only\n",
                   absolute.c_str());
      data = webkit_website_data_manager_new_ephemeral();
    }
    web_context_ = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    webkit_web_context_set_cache_model(web_context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
    std::string scheme(ASSET_SCHEME);
    // A secure context (crypto.randomUUID, storage) with a real origin.
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    webkit_web_context_register_uri_scheme(web_context_, scheme.c_str(), &GtkShell::serve_asset,
                                           this, nullptr);
  }

  LoopEnd run() override {
    mark_main_thread();
    // Windows come before setup so that setup can find them with get_window. A setup that returns
    // false ends the run before the main loop starts.
    for (const auto& options : config_.context.windows) create_window(options);
    if (config_.setup && !config_.setup(*this)) return {101, "the set-up step failed"};
    gtk_main();
    return {exit_code_, {}};
  }

  // Finds the first window with this label. A closed window is still found, because windows_ keeps
  // its entry; its handle then reports false or nothing.
  std::shared_ptr<WindowHandle> get_window(std::string_view label) override {
    for (auto& w : windows_)
      if (w->options.label == label) return std::make_shared<GtkWindowHandle>(w.get());
    return nullptr;
  }

 private:
  static void serve_asset(WebKitURISchemeRequest* request, gpointer data) {
    auto* shell = static_cast<GtkShell*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    std::optional<Asset> asset;
    // In development the page comes from dev_url, so every request here gets a 404, as does an
    // address of another origin. A path missing from the table, or one whose stream does not
    // unpack, ends the same way.
    if (uri != nullptr && origin_of(uri) == ASSET_ORIGIN && !shell->config_.development) {
      std::string path = asset_path_of(uri);
      if (path == "/") path = "/index.html";
      asset = shell->config_.context.assets.load(path);
    }
    if (!asset) {
      respond(request, 404, "Not Found", "text/plain; charset=utf-8", "Not found");
      return;
    }
    respond(request, 200, "OK", asset->content_type, std::move(asset->bytes));
  }

  static gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* value,
                                    WebKitScriptMessageReply* raw_reply, gpointer data) {
    auto* w = static_cast<ShellWindow*>(data);
    // Shared by both callbacks of the Invoke and their copies, so a dialog can answer long after
    // this handler returned, and dropping the last copy settles the promise.
    auto reply = std::make_shared<Reply>(raw_reply, jsc_value_get_context(value));
    // The origin comes from the view's address and not from the message, whose content the page
    // chooses.
    const char* uri = w->view != nullptr ? webkit_web_view_get_uri(w->view) : nullptr;
    std::string origin = uri != nullptr ? origin_of(uri) : std::string();
    std::optional<BridgeMessage> message;
    if (jsc_value_is_string(value)) {
      char* text = jsc_value_to_string(value);
      message = parse_bridge_message(text, origin);
      g_free(text);
    }
    if (!message) {
      reply->send(answer_text(false, "The command bridge could not read the call."));
      return TRUE;
    }
    // args is moved into the call but command is not, because dispatch still reads origin, key and
    // command from the message; handlers read their arguments from the call.
    Invoke call(
        message->command, std::move(message->args),
        [reply](const ordered_json& value) { reply->send(answer_text(true, value)); },
        [reply](const std::string& error) { reply->send(answer_text(false, error)); });
    w->bridge->dispatch(*message, call);
    return TRUE;
  }

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer data) {
    auto* w = static_cast<ShellWindow*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // The page never leaves its own origin: another address in this window
    // would get the bridge.
    if (uri == nullptr || origin_of(uri) != w->page_origin) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    return FALSE;
  }

  static gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
    auto* w = static_cast<ShellWindow*>(data);
    int scale = w->scale;
    // GTK reports logical pixels and may repeat the same values. The logical values are stored and
    // compared, and the page gets them multiplied by the scale: 400x300 at scale 2 is sent as
    // 800x600.
    if (event->x != w->x || event->y != w->y) {
      w->x = event->x;
      w->y = event->y;
      emit_to_page(*w, "window.moved", json{{"x", event->x * scale}, {"y", event->y * scale}});
    }
    if (event->width != w->width || event->height != w->height) {
      w->width = event->width;
      w->height = event->height;
      emit_to_page(*w, "window.resized",
                   json{{"width", event->width * scale}, {"height", event->height * scale}});
    }
    // FALSE lets GTK's own configure handling run, which lays the window out at its new size.
    return FALSE;
  }

  static void on_scale_changed(GObject* object, GParamSpec*, gpointer data) {
    auto* w = static_cast<ShellWindow*>(data);
    // The scale is stored before the event is built, so an 800x600 window going from scale 1 to 2
    // reports 1600x1200. Its logical size need not change, and then on_configure sends no resize.
    w->scale = gtk_widget_get_scale_factor(GTK_WIDGET(object));
    emit_to_page(*w, "window.scale_changed",
                 json{{"scaleFactor", w->scale},
                      {"size", {{"width", w->width * w->scale}, {"height", w->height * w->scale}}}});
  }

  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto* w = static_cast<ShellWindow*>(data);
    w->fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    return FALSE;
  }

  void on_destroyed(ShellWindow* w) {
    // The page's helper process would linger for seconds after the program
    // ends; nothing of the page's storage lives in it.
    if (w->view != nullptr) webkit_web_view_terminate_web_process(w->view);
    // From here on the null pointers tell the window handles, dialog commands and bridge handler
    // that the widgets are gone, while the ShellWindow itself stays in windows_. The helper
    // process has to be ended above, before the view pointer is cleared.
    w->window = nullptr;
    w->view = nullptr;
    bool open = false;
    for (auto& other : windows_) open = open || other->window != nullptr;
    // Closing the window "main" ends the program.
    if (w->options.label == "main" || !open) gtk_main_quit();
  }

  void create_window(const WindowOptions& options) {
    auto owned = std::make_unique<ShellWindow>();
    ShellWindow* w = owned.get();
    // The signal handlers and commands below keep w, which stays valid as the vector grows because
    // each ShellWindow has its own heap allocation.
    windows_.push_back(std::move(owned));
    w->options = options;
    w->page_origin = page_origin_;
    const AppContext& context = config_.context;
    w->bridge = std::make_unique<Bridge>(key_, page_origin_, context.granted_commands,
                                         context.program_commands, config_.handler);
    add_window_commands(*w, context);
    if (config_.file_dialogs) add_dialog_commands(*w, context.product_name);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    w->window = GTK_WINDOW(window);
    gtk_window_set_title(w->window, options.title.c_str());
    gtk_window_set_default_size(w->window, options.width, options.height);
    if (options.min_width > 0 || options.min_height > 0) {
      GdkGeometry geometry{};
      geometry.min_width = options.min_width;
      geometry.min_height = options.min_height;
      gtk_window_set_geometry_hints(w->window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    }
    if (options.centered) gtk_window_set_position(w->window, GTK_WIN_POS_CENTER);
    gtk_window_set_decorated(w->window, options.decorations);
    gtk_window_set_resizable(w->window, options.resizable);
    if (options.maximized) gtk_window_maximize(w->window);
    if (options.fullscreen) gtk_window_fullscreen(w->window);
    if (const auto& icon = context.default_window_icon; icon && icon->width > 0) {
      // The rows are packed without padding, so a 32-pixel-wide icon has a stride of 128 bytes.
      // g_bytes_new copies the pixels, and the window keeps its own reference to the pixbuf.
      GBytes* pixels = g_bytes_new(icon->rgba.data(), icon->rgba.size());
      GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8,
                                                    icon->width, icon->height, icon->width * 4);
      gtk_window_set_icon(w->window, pixbuf);
      g_object_unref(pixbuf);
      g_bytes_unref(pixels);
    }
    // Without a configured colour the view gets opaque white. With one, the view takes it as
    // fractions (255 becomes 1.0) including alpha, while the window's CSS takes only red, green
    // and blue.
    GdkRGBA background{1, 1, 1, 1};
    if (options.background) {
      background = GdkRGBA{options.background->r / 255.0, options.background->g / 255.0,
                           options.background->b / 255.0, options.background->a / 255.0};
      char css[96];
      std::snprintf(css, sizeof css, "window { background-color: #%02x%02x%02x; }",
                    options.background->r, options.background->g, options.background->b);
      GtkCssProvider* provider = gtk_css_provider_new();
      gtk_css_provider_load_from_data(provider, css, -1, nullptr);
      gtk_style_context_add_provider(gtk_widget_get_style_context(window),
                                     GTK_STYLE_PROVIDER(provider),
                                     GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
      g_object_unref(provider);
    }

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // Connected before the handler is registered, so no message can arrive without a listener. The
    // signal's detail after :: has to equal the registered name.
    g_signal_connect(content, "script-message-with-reply-received::vendaro",
                     G_CALLBACK(&GtkShell::on_bridge_message), w);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "vendaro",
                                                                           nullptr);
    // The script carries the run's key, so it is injected only into the top frame of pages that
    // match own_pages, and at document start, before the page's own scripts run. The allow list
    // has to end with a null pointer.
    std::string script = page_script(key_, config_.file_dialogs);
    std::string own_pages = page_origin_ + "/*";
    const char* allow[] = {own_pages.c_str(), nullptr};
    WebKitUserScript* user_script = webkit_user_script_new(
        script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content, user_script);
    webkit_user_script_unref(user_script);

    // The context and content manager can only be given while the view is constructed, so the
    // script and message handler are prepared first. The view then holds its own reference to
    // content.
    w->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_,
                                           "user-content-manager", content, nullptr));
    g_object_unref(content);
    WebKitSettings* settings = webkit_web_view_get_settings(w->view);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_web_view_set_background_color(w->view, &background);
    g_signal_connect(w->view, "decide-policy", G_CALLBACK(&GtkShell::on_decide_policy), w);

    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(w->view));
    gtk_widget_show(GTK_WIDGET(w->view));
    w->scale = gtk_widget_get_scale_factor(window);
    g_signal_connect(window, "configure-event", G_CALLBACK(&GtkShell::on_configure), w);
    g_signal_connect(window, "window-state-event", G_CALLBACK(&GtkShell::on_window_state), w);
    g_signal_connect(window, "notify::scale-factor", G_CALLBACK(&GtkShell::on_scale_changed), w);
    // A signal passes one data pointer but on_destroyed needs the shell and the window, so both
    // travel in this struct; the closure's notify frees it when the handler is disconnected.
    struct Destroyed {
      GtkShell* shell;
      ShellWindow* window;
    };
    g_signal_connect_data(
        window, "destroy",
        G_CALLBACK(+[](GtkWidget*, gpointer data) {
          auto* d = static_cast<Destroyed*>(data);
          d->shell->on_destroyed(d->window);
        }),
        new Destroyed{this, w}, [](gpointer data, GClosure*) { delete static_cast<Destroyed*>(data); },
        GConnectFlags(0));

    // Loading comes after the bridge, script and navigation policy are in place. A window with
    // visible set to false still loads its page and stays hidden until something shows it, such as
    // WindowHandle::show.
    std::string url = start_url(options.url, config_.development, context.dev_url);
    webkit_web_view_load_uri(w->view, url.c_str());
    if (options.visible) gtk_widget_show(window);
  }

  ShellConfig config_;
  std::string key_;
  std::string page_origin_;
  WebKitWebContext* web_context_ = nullptr;
  std::vector<std::unique_ptr<ShellWindow>> windows_;
  int exit_code_ = 0;
};

}  // namespace
}  // namespace gtk

ShellBuild build_platform_shell(ShellConfig config) {
  if (config.context.windows.empty()) return {nullptr, "the configuration names no window"};
  // gtk_init_check returns false when no display can be opened, where gtk_init would end the
  // process.
  if (!gtk_init_check(nullptr, nullptr)) return {nullptr, "cannot open the display"};
  auto shell = std::make_unique<gtk::GtkShell>(std::move(config));
  // The context registers the shell's address for serve_asset, so this runs once the object has
  // its final place on the heap; moving the unique_ptr does not move it.
  shell->create_web_context();
  return {std::move(shell), {}};
}

}  // namespace vendaro::shell
