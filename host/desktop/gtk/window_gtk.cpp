// The Linux backend of the window (host/desktop/window.h): GTK 3 and
// WebKitGTK 4.1. The page is served from the custom scheme corvana://app,
// the host's mark runs as a user script, the bridge is a script message
// handler with a reply, the page's saves go to the user's download folder,
// and links that leave the program open in the system's browser (xdg-open);
// the window core decides each of them.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include "host/desktop/window.h"

namespace corvana::host {

namespace {

using Clock = std::chrono::steady_clock;

void openInBrowser(const std::string& url);
std::string downloadFolder();

// What the core asks of GTK.
struct GtkPlatform final : WindowPlatform {
    // Null until runWindow has made the web view and set it; evaluateScript passes it on
    // unchecked, so the core may run a script only after that.
    WebKitWebView* view = nullptr;
    void evaluateScript(const std::string& script) override {
        webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    void openOutside(const std::string& url) override { openInBrowser(url); }
    std::filesystem::path downloadsFolder() override { return downloadFolder(); }
};

void logToStandardError(const std::string& line) { std::cerr << line << std::endl; }

// What the signal handlers share: the window lives as long as runWindow.
struct Window {
    const WindowConfiguration& configuration;
    UpdateFacility& updates;
    GtkPlatform platform{};
    // Stands below the three members its initialiser uses, because members are initialised in the
    // order they are declared.
    WindowCore core{configuration, updates, platform, logToStandardError};
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    Clock::time_point started = Clock::now();
    // Set once, by the first map event; workbenchChecked waits for it, so a page that is ready
    // early does not end the measurement before the window shows.
    bool mapped = false;
    std::string documentUrl{};  // the committed top-level document, whose messages the bridge gets
};

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// ---- the scheme -------------------------------------------------------------

void answerSchemeRequest(WebKitURISchemeRequest* request, gpointer data) {
    const auto* w = static_cast<const Window*>(data);
    const char* path = webkit_uri_scheme_request_get_path(request);
    PageAnswer answer;
    try {
        answer = w->core.answerPageRequest(path ? path : "/");
    } catch (const std::exception& e) {
        // An exception must not unwind through WebKit's C frames, so a failed answer becomes a
        // load error here. The request takes no ownership of the error, which is freed below.
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, e.what());
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    const gsize size = answer.body.size();
    // Copies the body, since the answer is gone when this function returns and WebKit may read the
    // stream later. Each object holds its own reference to the one it wraps, so ours is dropped
    // right after.
    GBytes* bytes = g_bytes_new(answer.body.data(), size);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    g_object_unref(stream);
    // The bare type without parameters: "text/html; charset=utf-8" becomes "text/html". Without a
    // semicolon find gives npos and the whole text stays.
    const std::string mimeType = answer.mediaType.substr(0, answer.mediaType.find(';'));
    webkit_uri_scheme_response_set_content_type(response, mimeType.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : answer.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
    // The response takes the headers over, so they are not released here.
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_response_set_status(response, answer.status, answer.reason.c_str());
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
}

// ---- the bridge ---------------------------------------------------------------

// A message's reply and its value's context, held until the answer is given
// (or, for a refused message, never given) and let go.
struct PendingReply {
    WebKitScriptMessageReply* reply;
    // The answer's JSCValue has to be made in the page's context, perhaps long after the signal's
    // own value is gone, hence a reference of its own.
    JSCContext* context;
    PendingReply(WebKitScriptMessageReply* r, JSCValue* value)
        : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)))) {}
    ~PendingReply() {
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
    }
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;
};

gboolean receiveBridgeMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                              gpointer data) {
    auto* w = static_cast<Window*>(data);
    // Anything but a string becomes an empty message, so the core still sees it. Both branches
    // allocate with GLib, so one g_free serves.
    gchar* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : g_strdup("");
    // Shared, so that the callback can be copied although PendingReply cannot; the last copy to go
    // releases the reply and its context.
    auto pending = std::make_shared<PendingReply>(reply, value);
    w->core.bridgeMessage(w->documentUrl, text, [pending](std::string answer) {
        JSCValue* result = jsc_value_new_string(pending->context, answer.c_str());
        webkit_script_message_reply_return_value(pending->reply, result);
        g_object_unref(result);
    });
    g_free(text);
    return TRUE;
}

// The document the bridge's messages come from: the top-level document the
// window has committed to (not one it is still only loading).
void noteDocument(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    // A load raises several events; an earlier one would let a page still being fetched lend its
    // address to messages from the page still shown.
    if (event != WEBKIT_LOAD_COMMITTED) return;
    const char* uri = webkit_web_view_get_uri(view);
    static_cast<Window*>(data)->documentUrl = uri ? uri : "";
}

// ---- navigations and new windows --------------------------------------------

void openInBrowser(const std::string& url) {
    // The address goes as one argument with no shell in between, so characters such as & or ; in
    // it stay plain text.
    const gchar* argv[] = {"xdg-open", url.c_str(), nullptr};
    GError* error = nullptr;
    // Returns without waiting for xdg-open: false means that it could not be started, and nothing
    // is learnt about what it does afterwards.
    if (!g_spawn_async(nullptr, const_cast<gchar**>(argv), nullptr,
                       GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
                       nullptr, nullptr, nullptr, &error)) {
        g_warning("cannot open %s: %s", url.c_str(), error->message);
        g_error_free(error);
    }
}

gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        return FALSE;  // responses: WebKit's own choice (a save becomes a download)
    }
    auto* w = static_cast<Window*>(data);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        w->core.refuseNewWindow(uri ? uri : "");
        webkit_policy_decision_ignore(decision);
    } else if (w->core.navigate(uri ? uri : "") == NavigationStep::proceed) {
        webkit_policy_decision_use(decision);
    } else {
        webkit_policy_decision_ignore(decision);
    }
    // TRUE: the decision has been made above, by use or ignore; FALSE would hand it back to
    // WebKit's default.
    return TRUE;
}

// A page's request for a new window: never a second window.
GtkWidget* refuseNewWindow(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
    auto* w = static_cast<Window*>(data);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    w->core.refuseNewWindow(uri ? uri : "");
    // Without a widget WebKit opens nothing, and the page's window.open gets null.
    return nullptr;
}

// ---- downloads ----------------------------------------------------------------

std::string downloadFolder() {
    // Null when the user's XDG settings name no download folder; a home of /home/user then gives
    // /home/user/Downloads.
    const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    std::string path = folder ? folder : std::string(g_get_home_dir()) + "/Downloads";
    g_mkdir_with_parents(path.c_str(), 0700);
    return path;
}

gboolean chooseDownloadDestination(WebKitDownload* download, gchar* suggestedName, gpointer data) {
    const std::string path = static_cast<Window*>(data)->core.savePath(suggestedName ? suggestedName : "").string();
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    // With overwriting off, the path the core picks has to be one that does not exist yet, or
    // WebKit fails the download.
    webkit_download_set_allow_overwrite(download, FALSE);
    webkit_download_set_destination(download, uri);
    g_free(uri);
    return TRUE;
}

void downloadFailed(WebKitDownload*, GError* error, gpointer) { g_warning("a save failed: %s", error->message); }

void startDownload(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(chooseDownloadDestination), data);
    g_signal_connect(download, "failed", G_CALLBACK(downloadFailed), data);
}

// ---- the window's size --------------------------------------------------------

// Without a window manager nobody holds a resize to the size hints: the
// window asks for its minimum again.
gboolean keepMinimumSize(GtkWidget* widget, GdkEventConfigure* event, gpointer data) {
    const auto* w = static_cast<const Window*>(data);
    const int minWidth = w->configuration.minWidth;
    const int minHeight = w->configuration.minHeight;
    // Only a side that is too small changes: with a minimum of 900 by 600, a resize to 700 by 650
    // asks for 900 by 650. Once an event meets both minimums nothing more is asked, which ends the
    // exchange.
    if (event->width < minWidth || event->height < minHeight) {
        gtk_window_resize(GTK_WINDOW(widget), std::max(event->width, minWidth), std::max(event->height, minHeight));
    }
    // FALSE lets GTK handle the event as well, which it needs to lay the window out.
    return FALSE;
}

// ---- automation (tests) ---------------------------------------------------------

WebKitWebView* automationView(WebKitAutomationSession*, gpointer data) { return static_cast<Window*>(data)->view; }

// An automation client gets the window that is already there: create-web-view is answered with the
// one view, which runWindow made with is-controlled-by-automation, as WebKit requires.
void startAutomation(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    const auto* w = static_cast<const Window*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, w->configuration.applicationId.c_str());
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(automationView), data);
}

// ---- tasks from other threads ------------------------------------------------------

gboolean runWindowTasksWhenIdle(gpointer) {
    runWindowTasks();
    return G_SOURCE_REMOVE;
}

// ---- the window on screen (the ready byte), measuring the start (benchmark) -------

void windowMapped(GtkWidget*, GdkEvent*, gpointer data) {
    auto* w = static_cast<Window*>(data);
    // A window can be mapped again, for instance after it was minimised; the time and the shown
    // callback belong to the first time.
    if (w->mapped) return;
    if (w->configuration.measureStart) std::printf("window %.1f ms\n", millisecondsSince(w->started));
    w->mapped = true;
    if (w->configuration.shown) w->configuration.shown();
}

void workbenchChecked(GObject* view, GAsyncResult* result, gpointer data);

// Called directly by loadChanged and later as a timeout. The answer comes in workbenchChecked,
// which sets the next timeout itself, so this one is removed.
gboolean checkWorkbench(gpointer data) {
    auto* w = static_cast<Window*>(data);
    webkit_web_view_evaluate_javascript(w->view, "document.querySelector('.file-card') !== null", -1, nullptr, nullptr,
                                        nullptr, workbenchChecked, data);
    return G_SOURCE_REMOVE;
}

void workbenchChecked(GObject* view, GAsyncResult* result, gpointer data) {
    auto* w = static_cast<Window*>(data);
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
    const bool shown = value && jsc_value_to_boolean(value);
    if (value) g_object_unref(value);
    // Needs both the card and the mapped window, whichever comes first. Destroying the window then
    // quits the main loop, so runWindow returns by its usual way.
    if (shown && w->mapped) {
        std::printf("workbench %.1f ms\n", millisecondsSince(w->started));
        std::fflush(stdout);
        gtk_widget_destroy(w->window);
        return;
    }
    // The printed time can lag the card by one 5 ms wait and the script's round trip.
    g_timeout_add(5, checkWorkbench, data);
}

void loadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* w = static_cast<Window*>(data);
    if (event != WEBKIT_LOAD_FINISHED) return;
    std::printf("page %.1f ms\n", millisecondsSince(w->started));
    checkWorkbench(data);
}

}  // namespace

int runWindow(const WindowConfiguration& configuration, UpdateFacility& updates) {
    // Lives on this stack frame while its address goes to the handlers below, so it must outlast
    // gtk_main.
    Window w{configuration, updates};
    g_set_prgname(configuration.applicationId.c_str());
    g_set_application_name(configuration.productName.c_str());
    // Unlike gtk_init, this returns when there is no display instead of ending the process, so the
    // caller can report it.
    if (!gtk_init_check(nullptr, nullptr)) throw WindowUnavailable("no display to open the window on");
    // g_idle_add_full may be called from any thread and runs the tasks on the main loop's. Default
    // priority keeps them from waiting behind drawing, as the usual idle priority would.
    setWindowThreadWake([] { g_idle_add_full(G_PRIORITY_DEFAULT, runWindowTasksWhenIdle, nullptr, nullptr); });

    WebKitWebContext* context = webkit_web_context_new();
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    // The page is Chinese: its date fields and number formats follow zh-CN.
    const gchar* languages[] = {"zh-CN", nullptr};
    webkit_web_context_set_preferred_languages(context, languages);
    webkit_web_context_register_uri_scheme(context, std::string(HOST_SCHEME).c_str(), answerSchemeRequest, &w, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // Makes the page a secure context, which some web features demand; the next call lets CORS
    // requests to the scheme be made at all.
    webkit_security_manager_register_uri_scheme_as_secure(security, std::string(HOST_SCHEME).c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(HOST_SCHEME).c_str());
    g_signal_connect(context, "download-started", G_CALLBACK(startDownload), &w);
    if (configuration.automation) {
        webkit_web_context_set_automation_allowed(context, TRUE);
        g_signal_connect(context, "automation-started", G_CALLBACK(startAutomation), &w);
    }

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // Runs at document start, before the page's own scripts, so they find the mark in place;
    // frames inside the page do not get it.
    WebKitUserScript* mark = webkit_user_script_new(configuration.hostMarkScript.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, mark);
    webkit_user_script_unref(mark);
    const std::string handler(BRIDGE_HANDLER_NAME);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, handler.c_str(), nullptr);
    // The detail after :: limits the signal to this one handler name. Nothing has been loaded yet,
    // so no message can arrive before the connection.
    g_signal_connect(content, ("script-message-with-reply-received::" + handler).c_str(),
                     G_CALLBACK(receiveBridgeMessage), &w);

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
    webkit_settings_set_enable_developer_extras(settings, configuration.automation);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);

    // Built with g_object_new since the context, the content manager and the automation flag can
    // be set only at construction.
    w.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                          "settings", settings, "is-controlled-by-automation",
                                          configuration.automation ? TRUE : FALSE, nullptr));
    g_object_unref(settings);
    g_object_unref(content);
    w.platform.view = w.view;
    g_signal_connect(w.view, "decide-policy", G_CALLBACK(decidePolicy), &w);
    g_signal_connect(w.view, "create", G_CALLBACK(refuseNewWindow), &w);
    g_signal_connect(w.view, "load-changed", G_CALLBACK(noteDocument), &w);
    if (configuration.measureStart) g_signal_connect(w.view, "load-changed", G_CALLBACK(loadChanged), &w);

    w.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(w.window);
    gtk_window_set_title(window, configuration.title.c_str());
    gtk_widget_set_name(w.window, configuration.label.c_str());
    gtk_window_set_default_size(window, configuration.width, configuration.height);
    GdkGeometry hints{};
    hints.min_width = configuration.minWidth;
    hints.min_height = configuration.minHeight;
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    gtk_window_set_resizable(window, TRUE);
    gtk_window_set_decorated(window, TRUE);
    gtk_container_add(GTK_CONTAINER(w.window), GTK_WIDGET(w.view));
    g_signal_connect(w.window, "configure-event", G_CALLBACK(keepMinimumSize), &w);
    g_signal_connect(w.window, "map-event", G_CALLBACK(windowMapped), &w);
    // Ends gtk_main below, whether the user closes the window or workbenchChecked destroys it.
    g_signal_connect(w.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    // Loaded last, when the scheme, the bridge and the policy handlers are in place to serve it.
    webkit_web_view_load_uri(w.view, configuration.startUrl.c_str());
    gtk_widget_show_all(w.window);
    gtk_window_present(window);
    gtk_main();
    setWindowThreadWake(nullptr);
    g_object_unref(context);
    return 0;
}

}  // namespace corvana::host
