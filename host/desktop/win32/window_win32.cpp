// The Windows backend of the window (host/desktop/window.h): a Win32 window
// with the system's WebView2 runtime in it. The page is served from the
// reserved origin https://corvana-app.invalid through the runtime's resource
// hook, the host's mark runs before the page's scripts, the bridge goes over
// the web-message channel (the runtime names each message's sender), links
// that leave the program open in the user's browser (ShellExecuteW), and the
// page's clipboard permission is granted to its own origin only; the window
// core decides each of them.
#include <windows.h>
// After windows.h, which they need.
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <wrl/client.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "host/desktop/win32/com_handler.h"
#include "host/desktop/win32/webview2_interfaces.h"
#include "host/desktop/win32/webview2_runtime.h"
#include "host/desktop/win32/wide_text.h"
#include "host/desktop/window.h"

namespace corvana::host {

namespace {

using Microsoft::WRL::ComPtr;
using namespace webview2;

constexpr wchar_t WINDOW_CLASS[] = L"CorvanaWindow";
// Posted by the wake function that runWindow installs, so that queued tasks run on the window's
// thread. Numbers from WM_APP up are left to applications, so it cannot clash with a system
// message.
constexpr UINT RUN_TASKS = WM_APP + 1;
constexpr int PROGRAM_ICON = 1;  // the resource id in corvana-desktop.rc

void logLine(const std::string& line) { std::cerr << line << std::endl; }

// An HRESULT as Windows' documentation writes it: 0x80004005.
std::string hresultText(HRESULT result) {
    // The text needs 11 characters: "0x", eight digits and the terminator. The cast to unsigned
    // prints a failure, which is a negative HRESULT, as its plain bit pattern.
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08lx", static_cast<unsigned long>(result));
    return text;
}

// KF_FLAG_CREATE makes the folder if the user does not have it yet. An empty path means Windows
// could not give one, which userDataFolder turns into an error.
std::filesystem::path knownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::filesystem::path folder;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &path))) folder = path;
    CoTaskMemFree(path);
    return folder;
}

// GetModuleFileNameW cuts a path that does not fit and returns the full buffer size, so only a
// length below the size proves the path is whole. Otherwise the buffer doubles, from 260 to 520 to
// 1040 characters, and the call is repeated.
std::filesystem::path programFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return std::filesystem::path(path).parent_path();
}

// The runtime's completion of a script the program runs: nothing to do.
ICoreWebView2ExecuteScriptCompletedHandler* ignoreScriptResult() {
    // The caller owns the reference it gets here and must release it once the runtime has been
    // handed the handler.
    return comHandler<ICoreWebView2ExecuteScriptCompletedHandler, HRESULT, LPCWSTR>(
        IID_ICoreWebView2ExecuteScriptCompletedHandler, [](HRESULT, LPCWSTR) { return S_OK; });
}

// What the core asks of Windows.
struct Win32Platform final : WindowPlatform {
    // Empty until controllerReady stores the view and again after runWindow's loop; a script asked
    // for outside that span is dropped.
    ComPtr<ICoreWebView2> view;
    void evaluateScript(const std::string& script) override {
        if (!view) return;
        ICoreWebView2ExecuteScriptCompletedHandler* done = ignoreScriptResult();
        view->ExecuteScript(wideText(script).c_str(), done);
        done->Release();
    }
    void openOutside(const std::string& url) override {
        // ShellExecuteW returns a number dressed as a handle: above 32 means success, and 32 or
        // less is an error code.
        const auto result = reinterpret_cast<INT_PTR>(
            ShellExecuteW(nullptr, L"open", wideText(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
        if (result <= 32) logLine("corvana-desktop: cannot open " + url + " (" + std::to_string(result) + ")");
    }
    std::filesystem::path downloadsFolder() override { return knownFolder(FOLDERID_Downloads); }
};

// Everything one window needs, living on runWindow's stack. The runtime's handlers and the window
// procedure hold references or pointers to it, so it must outlive the message loop. `platform` is
// declared before `core` because members are built in that order and the core's constructor is
// given the platform.
struct Window {
    const WindowConfiguration& configuration;
    Win32Platform platform{};
    WindowCore core;
    HWND window = nullptr;
    ComPtr<ICoreWebView2Environment> environment;
    ComPtr<ICoreWebView2Controller> controller;
    std::string failure;  // why the window could not be made, once the loop has ended
    Window(const WindowConfiguration& c, UpdateFacility& updates) : configuration(c), core(c, updates, platform, logLine) {}

    // Ends the window from inside a callback, where throwing would have to cross the runtime's
    // frames. The first reason is kept, since later ones tend to follow from it. DestroyWindow
    // leads to WM_DESTROY, which posts the quit message; the loop then ends and runWindow throws
    // the stored reason.
    void fail(const std::string& why) {
        if (failure.empty()) failure = why;
        if (window) DestroyWindow(window);
    }
};

// ---- the window's size ---------------------------------------------------------------

// The outer size of a window whose client area is `width` × `height` logical pixels at `dpi`.
SIZE outerSize(int width, int height, UINT dpi) {
    // MulDiv scales from 96 dpi: 1000 × 700 logical pixels at 144 dpi make a client area of 1500 ×
    // 1050. The adjustment then grows the rectangle outwards by the frame and title bar, moving
    // left and top below zero, so the size is the difference of the edges.
    RECT rect{0, 0, MulDiv(width, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI),
              MulDiv(height, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI)};
    AdjustWindowRectExForDpi(&rect, WS_OVERLAPPEDWINDOW, FALSE, 0, dpi);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

// Sizes that arrive before the controller exists are ignored, which is why controllerReady calls
// this once itself.
void fitViewToWindow(Window& w) {
    if (!w.controller) return;
    RECT client{};
    GetClientRect(w.window, &client);
    w.controller->put_Bounds(client);
}

// Runs on the window's thread for each message. The Window pointer is null until WM_NCCREATE
// stores it, and Windows sends WM_GETMINMAXINFO even earlier, so each case that uses the pointer
// tests it first.
LRESULT CALLBACK windowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* w = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (message) {
        case WM_NCCREATE: {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            // The pointer is the last argument of CreateWindowExW in makeWindow. The case breaks
            // instead of returning so that DefWindowProcW still does its part of the creation and
            // returns the TRUE without which the window would not be made.
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
            break;
        }
        case WM_GETMINMAXINFO:
            if (w) {
                // The minimum is recomputed for the window's present dpi on each request, so it
                // stays right after a move to another monitor.
                const SIZE least = outerSize(w->configuration.minWidth, w->configuration.minHeight, GetDpiForWindow(hwnd));
                auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
                info->ptMinTrackSize = {least.cx, least.cy};
                return 0;
            }
            break;
        case WM_DPICHANGED: {
            // Windows proposes a rectangle scaled for the new dpi. Taking it changes the window's
            // size, and the WM_SIZE that follows refits the view.
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_SIZE:
            if (w) fitViewToWindow(*w);
            return 0;
        case WM_MOVE:
            // The runtime does not see its parent move by itself, and needs the notice to place
            // what it positions by screen coordinates.
            if (w && w->controller) w->controller->NotifyParentWindowPositionChanged();
            return 0;
        case WM_SETFOCUS:
            // Keyboard focus given to the outer window is passed on to the page, which would
            // otherwise get no keys until clicked.
            if (w && w->controller) w->controller->MoveFocus(MOVE_FOCUS_REASON_PROGRAMMATIC);
            return 0;
        case RUN_TASKS:
            runWindowTasks();
            return 0;
        case WM_DESTROY:
            // The controller is closed while its parent window still exists; the quit message then
            // makes GetMessageW return 0 and ends the loop.
            if (w && w->controller) w->controller->Close();
            PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND makeWindow(Window& w) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW type{};
    type.cbSize = sizeof(type);
    type.lpfnWndProc = windowProcedure;
    type.hInstance = instance;
    type.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(PROGRAM_ICON));
    type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system colour passed as a class brush must be its index plus one, so that index 0 is not
    // mistaken for no brush.
    type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    type.lpszClassName = WINDOW_CLASS;
    RegisterClassExW(&type);

    // Centred on the primary monitor's work area, as the Linux window is.
    const UINT dpi = GetDpiForSystem();
    // No window exists yet to ask for its dpi, so the system's is used; a later move to a monitor
    // with another dpi is handled by WM_DPICHANGED.
    const SIZE size = outerSize(w.configuration.width, w.configuration.height, dpi);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // A window 1200 pixels wide in a work area of 1920 starts 360 from its left edge. One of 2000
    // would start at -40, so the offset is held at 0 to keep the title bar's corner in reach.
    const int left = work.left + std::max(0L, ((work.right - work.left) - size.cx) / 2);
    const int top = work.top + std::max(0L, ((work.bottom - work.top) - size.cy) / 2);
    // Windows calls windowProcedure before this returns, so w.window is still null during those
    // first messages; `&w` reaches them through WM_NCCREATE.
    return CreateWindowExW(0, WINDOW_CLASS, wideText(w.configuration.title).c_str(), WS_OVERLAPPEDWINDOW, left, top,
                           size.cx, size.cy, nullptr, nullptr, instance, &w);
}

// ---- the runtime's events -------------------------------------------------------------

HRESULT answerPageRequest(Window& w, ICoreWebView2WebResourceRequestedEventArgs* args) {
    // Answers one request for the page's origin from the core. It runs inside a runtime callback
    // and returns S_OK in every case.
    ComPtr<ICoreWebView2WebResourceRequest> request;
    if (FAILED(args->get_Request(&request))) return S_OK;
    LPWSTR uri = nullptr;
    request->get_Uri(&uri);
    const std::string url = takeRuntimeText(uri);
    PageAnswer answer;
    // An exception must not leave a COM callback, so a failing core becomes a plain 500 answer
    // with an empty body and a line in the log.
    try {
        answer = w.core.answerPageRequest(url);
    } catch (const std::exception& e) {
        logLine(std::string("corvana-desktop: cannot answer ") + url + ": " + e.what());
        answer = PageAnswer{500, "Internal Server Error", "text/plain; charset=utf-8", {}, {}};
    }
    std::string headers;
    // The runtime takes all headers as one string, each in the form "name: value" and ended by a
    // carriage return and line feed.
    for (const auto& [name, value] : answer.headers) headers += name + ": " + value + "\r\n";
    ComPtr<IStream> content;
    // SHCreateMemStream copies the bytes, so the stream outlives `answer`. It returns a reference
    // already counted for the caller, which Attach takes over without adding another.
    content.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(answer.body.data()),
                                     static_cast<UINT>(answer.body.size())));
    ComPtr<ICoreWebView2WebResourceResponse> response;
    if (SUCCEEDED(w.environment->CreateWebResourceResponse(content.Get(), answer.status,
                                                           wideText(answer.reason).c_str(),
                                                           wideText(headers).c_str(), &response))) {
        args->put_Response(response.Get());
    }
    return S_OK;
}

// Connects the view's events to the core. Each handler is released right after it is registered,
// because the runtime holds its own reference from then on. The one token is overwritten by each
// registration, as no handler is removed again. Must run before the first navigation, or the
// page's first requests would go unanswered.
void listen(Window& w, ICoreWebView2* view) {
    EventToken token{};
    // One handler serves both the page and its frames, so a frame cannot navigate anywhere the
    // core would refuse the page.
    auto* navigation = comHandler<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                                  ICoreWebView2NavigationStartingEventArgs*>(
        IID_ICoreWebView2NavigationStartingEventHandler, [&w](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
            LPWSTR uri = nullptr;
            args->get_Uri(&uri);
            // Only a refusal needs an action; left alone, the navigation goes ahead.
            if (w.core.navigate(takeRuntimeText(uri)) == NavigationStep::cancel) args->put_Cancel(TRUE);
            return S_OK;
        });
    view->add_NavigationStarting(navigation, &token);
    view->add_FrameNavigationStarting(navigation, &token);
    navigation->Release();

    auto* newWindow = comHandler<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
                                 ICoreWebView2NewWindowRequestedEventArgs*>(
        IID_ICoreWebView2NewWindowRequestedEventHandler, [&w](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
            LPWSTR uri = nullptr;
            args->get_Uri(&uri);
            w.core.refuseNewWindow(takeRuntimeText(uri));
            args->put_Handled(TRUE);  // handled without a window: none opens
            return S_OK;
        });
    view->add_NewWindowRequested(newWindow, &token);
    newWindow->Release();

    auto* permission = comHandler<ICoreWebView2PermissionRequestedEventHandler, ICoreWebView2*,
                                  ICoreWebView2PermissionRequestedEventArgs*>(
        IID_ICoreWebView2PermissionRequestedEventHandler,
        [&w](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) {
            LPWSTR uri = nullptr;
            args->get_Uri(&uri);
            PermissionKind kind = 0;
            args->get_PermissionKind(&kind);
            // The clipboard for the page itself; nothing else, as on Linux.
            const bool allowed = kind == PERMISSION_KIND_CLIPBOARD_READ && w.core.allowsClipboard(takeRuntimeText(uri));
            // An explicit answer either way keeps the runtime from falling back to its own prompt.
            args->put_State(allowed ? PERMISSION_STATE_ALLOW : PERMISSION_STATE_DENY);
            return S_OK;
        });
    view->add_PermissionRequested(permission, &token);
    permission->Release();

    auto* message = comHandler<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
                               ICoreWebView2WebMessageReceivedEventArgs*>(
        IID_ICoreWebView2WebMessageReceivedEventHandler, [&w](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
            LPWSTR source = nullptr;
            args->get_Source(&source);
            LPWSTR text = nullptr;
            if (FAILED(args->TryGetWebMessageAsString(&text))) text = nullptr;  // not a string: no envelope
            // Both strings are freed by takeRuntimeText, which turns a null into an empty string,
            // so a message that was not text reaches the core as an empty one.
            const std::string sender = takeRuntimeText(source);
            w.core.bridgeMessage(sender, takeRuntimeText(text), [&w](std::string envelope) {
                // The reply goes out only while there is a view to post to; without one it is
                // dropped.
                if (w.platform.view) w.platform.view->PostWebMessageAsString(wideText(envelope).c_str());
            });
            return S_OK;
        });
    view->add_WebMessageReceived(message, &token);
    message->Release();

    auto* resource = comHandler<ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*,
                                ICoreWebView2WebResourceRequestedEventArgs*>(
        IID_ICoreWebView2WebResourceRequestedEventHandler,
        [&w](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) { return answerPageRequest(w, args); });
    view->add_WebResourceRequested(resource, &token);
    resource->Release();

    // Saves go to the user's Downloads folder under the Linux window's names,
    // without the runtime's own download flyout.
    ComPtr<ICoreWebView2_4> saving;
    // Runtimes too old for this interface refuse the query; their downloads then keep the
    // runtime's own behaviour, and the rest of the window works as usual.
    if (SUCCEEDED(view->QueryInterface(IID_ICoreWebView2_4, reinterpret_cast<void**>(saving.GetAddressOf())))) {
        auto* download = comHandler<ICoreWebView2DownloadStartingEventHandler, ICoreWebView2*,
                                    ICoreWebView2DownloadStartingEventArgs*>(
            IID_ICoreWebView2DownloadStartingEventHandler,
            [&w](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* args) {
                LPWSTR suggested = nullptr;
                args->get_ResultFilePath(&suggested);
                // Only the last part of the suggested path is used: C:\Temp\report.csv gives
                // report.csv, and the core chooses the folder and final name. A null suggestion
                // gives the core an empty name.
                const std::filesystem::path name = std::filesystem::path(suggested ? suggested : L"").filename();
                CoTaskMemFree(suggested);
                const std::filesystem::path target = w.core.savePath(utf8Text(name.wstring()));
                args->put_ResultFilePath(target.c_str());
                args->put_Handled(TRUE);
                return S_OK;
            });
        saving->add_DownloadStarting(download, &token);
        download->Release();
    }
    view->AddWebResourceRequestedFilter(wideText(w.configuration.pageOrigin + "/*").c_str(), WEB_RESOURCE_CONTEXT_ALL);
}

// Settings take effect at the next navigation, so this runs before the page is loaded. Developer
// tools, context menus and browser shortcut keys all follow the `automation` flag.
void configure(Window& w, ICoreWebView2* view) {
    ComPtr<ICoreWebView2Settings> settings;
    if (FAILED(view->get_Settings(&settings))) return;
    const BOOL development = w.configuration.automation ? TRUE : FALSE;
    settings->put_IsScriptEnabled(TRUE);
    // The bridge depends on this: without it the page's messages would not reach the handler set
    // in listen.
    settings->put_IsWebMessageEnabled(TRUE);
    settings->put_AreDefaultScriptDialogsEnabled(TRUE);
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_AreDevToolsEnabled(development);
    settings->put_AreDefaultContextMenusEnabled(development);
    settings->put_AreHostObjectsAllowed(FALSE);
    settings->put_IsZoomControlEnabled(FALSE);
    settings->put_IsBuiltInErrorPageEnabled(FALSE);
    ComPtr<ICoreWebView2Settings3> keys;
    // The shortcut keys belong to a later version of the settings interface; a runtime without it
    // keeps its default.
    if (SUCCEEDED(settings->QueryInterface(IID_ICoreWebView2Settings3, reinterpret_cast<void**>(keys.GetAddressOf())))) {
        keys->put_AreBrowserAcceleratorKeysEnabled(development);
    }
}

// Second step of the start, called by the runtime from within the message loop. The view is
// stored, set up and listened to before anything is loaded, and the page itself is asked for last,
// in the script's completion handler. Failures go to `fail`, so the runtime is told S_OK either
// way.
HRESULT controllerReady(Window& w, HRESULT result, ICoreWebView2Controller* controller) {
    if (FAILED(result) || !controller) {
        w.fail("the WebView2 runtime made no view (" + hresultText(result) + ")");
        return S_OK;
    }
    // The argument is only lent for the call; assigning it to the ComPtr adds the reference that
    // keeps the controller, and with it the view, alive.
    w.controller = controller;
    ComPtr<ICoreWebView2> view;
    if (FAILED(controller->get_CoreWebView2(&view)) || !view) {
        w.fail("the WebView2 runtime's view has no webview");
        return S_OK;
    }
    w.platform.view = view;
    configure(w, view.Get());
    listen(w, view.Get());
    fitViewToWindow(w);
    controller->put_IsVisible(TRUE);
    // The page is loaded once the mark is in place for every document.
    auto* added = comHandler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT, LPCWSTR>(
        IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, [&w](HRESULT added, LPCWSTR) {
            // The page is not loaded without the mark: a refusal closes the window instead.
            if (FAILED(added)) {
                w.fail("the WebView2 runtime refused the host's mark");
            } else if (w.platform.view) {
                w.platform.view->Navigate(wideText(w.configuration.startUrl).c_str());
            }
            return S_OK;
        });
    view->AddScriptToExecuteOnDocumentCreated(wideText(w.configuration.hostMarkScript).c_str(), added);
    added->Release();
    return S_OK;
}

// First step of the start: keeps the environment, which answerPageRequest needs later to build
// responses, and asks it for a view inside the window.
HRESULT environmentReady(Window& w, HRESULT result, ICoreWebView2Environment* environment) {
    if (FAILED(result) || !environment) {
        w.fail("the WebView2 runtime did not start (" + hresultText(result) + ")");
        return S_OK;
    }
    w.environment = environment;
    auto* ready = comHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT, ICoreWebView2Controller*>(
        IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
        [&w](HRESULT made, ICoreWebView2Controller* controller) { return controllerReady(w, made, controller); });
    const HRESULT asked = environment->CreateCoreWebView2Controller(w.window, ready);
    ready->Release();
    // A refusal can show at once in the returned value or later in the handler's `made`; both end
    // in `fail`.
    if (FAILED(asked)) w.fail("the WebView2 runtime refused to make a view");
    return S_OK;
}

// The folder the runtime keeps the page's data in: under %LOCALAPPDATA%,
// never beside the program (a per-machine install there is not writable).
std::filesystem::path userDataFolder(const WindowConfiguration& configuration) {
    const std::filesystem::path local = knownFolder(FOLDERID_LocalAppData);
    if (local.empty()) throw WindowUnavailable("the user has no local application data folder");
    std::filesystem::path folder = local / wideText(configuration.applicationId) / L"WebView2";
    std::error_code error;
    // With an error code the call does not throw, and the path is returned whether or not the
    // folder could be made.
    std::filesystem::create_directories(folder, error);
    return folder;
}

double millisecondsSinceProcessStart() {
    FILETIME created{}, exited{}, kernel{}, user{};
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    FILETIME now{};
    GetSystemTimePreciseAsFileTime(&now);
    // A FILETIME is a count of 100-nanosecond steps split into two 32-bit halves. Joined and
    // subtracted, 2,500,000 steps divided by 10,000 give 250 milliseconds.
    const auto ticks = [](FILETIME t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return static_cast<double>(ticks(now) - ticks(created)) / 10'000.0;
}

// The runtime's creation entry point, found and loaded before any window exists.
struct RuntimeEntry {
    CreateWebViewEnvironmentWithOptionsInternal create = nullptr;
    int runtimeType = 0;
};

// Throws if there is no usable runtime. The loaded library is never freed here, because the
// returned `create` points into it.
RuntimeEntry loadRuntime() {
    std::vector<std::string> looked;
    const std::optional<WebView2Runtime> runtime = findWebView2Runtime(programFolder(), looked);
    if (!runtime) {
        std::string where;
        for (const std::string& place : looked) where += "\n  " + place;
        throw WebView2RuntimeMissing("no WebView2 runtime is installed (looked in:" + (where.empty() ? " nothing" : where) +
                                ")");
    }
    // The flag makes Windows look for the DLL's own dependencies beside that DLL instead of beside
    // the program.
    const HMODULE client = LoadLibraryExW(runtime->clientDll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!client) {
        throw WindowUnavailable("the WebView2 runtime found by " + runtime->foundBy + " cannot be loaded (" +
                                std::to_string(GetLastError()) + ")");
    }
    // The step through void* avoids the warning some compilers give for a cast between unlike
    // function pointer types.
    const auto create =
        reinterpret_cast<CreateWebViewEnvironmentWithOptionsInternal>(
            reinterpret_cast<void*>(GetProcAddress(client, CREATE_ENVIRONMENT_EXPORT)));
    if (!create) throw WindowUnavailable("the WebView2 runtime found by " + runtime->foundBy + " has no entry point");
    return {create, runtime->runtimeType};
}

// The window is already on screen at this point, so errors are handed to `fail` and surface after
// the loop, not thrown from here. The call only starts the work; environmentReady receives the
// outcome.
void askRuntimeForEnvironment(Window& w, const RuntimeEntry& runtime) {
    std::filesystem::path data;
    try {
        data = userDataFolder(w.configuration);
    } catch (const std::exception& e) {
        w.fail(e.what());
        return;
    }
    auto* ready = comHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT, ICoreWebView2Environment*>(
        IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
        [&w](HRESULT made, ICoreWebView2Environment* environment) { return environmentReady(w, made, environment); });
    if (w.configuration.measureStart) std::printf("runtime asked %.1f ms\n", millisecondsSinceProcessStart());
    const HRESULT asked = runtime.create(true, runtime.runtimeType, data.c_str(), nullptr, ready);
    ready->Release();
    if (FAILED(asked)) w.fail("the WebView2 runtime refused to start (" + hresultText(asked) + ")");
}

}  // namespace

int runWindow(const WindowConfiguration& configuration, UpdateFacility& updates) {
    // The runtime needs a single-threaded apartment whose thread pumps messages, and its callbacks
    // arrive through the loop below.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) throw WindowUnavailable("COM cannot start");
    // Loaded before the window is made, so a missing runtime is reported without a window flashing
    // up.
    const RuntimeEntry runtime = loadRuntime();
    Window w(configuration, updates);
    w.window = makeWindow(w);
    if (!w.window) throw WindowUnavailable("the window cannot be made (" + std::to_string(GetLastError()) + ")");
    const HWND window = w.window;
    // The wake captures the handle by value and only posts a message, which any thread may do; the
    // tasks themselves run in windowProcedure.
    setWindowThreadWake([window] { PostMessageW(window, RUN_TASKS, 0, 0); });
    ShowWindow(w.window, SW_SHOWNORMAL);
    UpdateWindow(w.window);
    // Called once the empty window has been drawn, before the slower start of the runtime.
    if (configuration.shown) configuration.shown();
    askRuntimeForEnvironment(w, runtime);
    MSG message;
    // GetMessageW returns 0 for the quit message and -1 for an error; either ends the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // The wake goes first, so nothing more is posted to a handle that is gone. The runtime's
    // objects are then let go in the reverse of the order they were obtained, before `w` itself is
    // destroyed.
    setWindowThreadWake(nullptr);
    w.window = nullptr;
    w.platform.view.Reset();
    w.controller.Reset();
    w.environment.Reset();
    // Failures inside callbacks come out here as an exception; a window the user simply closed
    // returns 0.
    if (!w.failure.empty()) throw WindowUnavailable(w.failure);
    return 0;
}

}  // namespace corvana::host
