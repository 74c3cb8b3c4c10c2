// A runtime that stands in for WebView2 in the Windows window's tests: a DLL
// in a fixed-version runtime's layout (EBWebView\x64\EmbeddedBrowserWebView.dll)
// exporting the runtime's creation entry point, and implementing the
// interfaces the program declares (host/desktop/win32/webview2_interfaces.h).
// It records every call of the program and, once the program navigates to
// its page, plays a page's part on the window's thread:
//   - asks for the page's files through the program's resource handler and
//     keeps each answer (status, reason, headers, bytes);
//   - navigates within the page, away from it and in a frame, asks for new
//     windows and for permissions, and keeps what the program decided;
//   - sends bridge messages from the page's origin and from a foreign one and
//     keeps what the program posts back;
//   - starts two saves of the same name and keeps where the program puts them;
//   - measures the window (size, place, least size, title, icon),
// then closes the window. The report, a JSON file at CORVANA_STANDIN_REPORT,
// is written when the program closes its view; e2e/windows_window.test.mjs
// reads it. Its resource requests are the ones CORVANA_STANDIN_PATHS names
// (one per line), or a few of the fixture page's. With CORVANA_STANDIN_FAIL=environment
// it fails to make the environment instead.
#include <windows.h>
// After windows.h, which they need.
#include <objbase.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/desktop/win32/webview2_interfaces.h"

using namespace corvana::host::webview2;
using Json = nlohmann::ordered_json;

namespace {

constexpr GUID IID_UNKNOWN = {0x00000000, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// Put in front of each requested path; the page's own entries in the lists further down spell out
// the same origin, so a change has to reach them too.
constexpr char PAGE_ORIGIN[] = "https://corvana-app.invalid";

std::string utf8(const wchar_t* wide) {
    if (!wide) return {};
    // With a length of -1 the size counts the closing null: "abc" gives 4, so the string is made 3
    // long and the second call writes its null onto the one the string already ends with. A failed
    // call gives 0 and so an empty result.
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
    return text;
}

std::wstring wide(const std::string& text) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring result(static_cast<std::size_t>(size > 0 ? size - 1 : 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, result.data(), size);
    return result;
}

// A string handed to the program, which frees it with CoTaskMemFree.
LPWSTR runtimeText(const std::string& text) {
    const std::wstring w = wide(text);
    // The extra unit is for the closing null: "GET" takes 4 units, 8 bytes. The shared COM
    // allocator is what lets the program free memory that this DLL allocated.
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((w.size() + 1) * sizeof(wchar_t)));
    std::copy(w.c_str(), w.c_str() + w.size() + 1, copy);
    return copy;
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string base64(const std::string& bytes) {
    static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // Three bytes make 24 bits, read as four groups of 6: "Man" is 0x4D616E, whose top group
        // is 19, giving T, and the whole gives "TWFu". The casts matter, because a char above 127
        // may be negative and would smear ones over the other bytes.
        const unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        out += {ALPHABET[n >> 18], ALPHABET[(n >> 12) & 63], ALPHABET[(n >> 6) & 63], ALPHABET[n & 63]};
    }
    // One byte left over gives two letters and two signs of padding ("M" is "TQ=="), two bytes
    // give three letters and one sign ("Ma" is "TWE="). The missing low bits stay zero.
    if (i + 1 == bytes.size()) {
        const unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
        out += {ALPHABET[n >> 18], ALPHABET[(n >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        const unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out += {ALPHABET[n >> 18], ALPHABET[(n >> 12) & 63], ALPHABET[(n >> 6) & 63], '='};
    }
    return out;
}

// ---- the report ---------------------------------------------------------------------

Json& report() {
    // One object for the whole DLL, made on first use and filled from the classes below. Being
    // ordered, it keeps its keys in the order they were first written.
    static Json value = Json::object();
    return value;
}

void note(const std::string& list, Json entry) {
    Json& r = report();
    // A list is made with its first entry. push_back also turns a null value into an array, which
    // counts for postedMessages, since finishWhenAnswered may have indexed it before anything was
    // posted.
    if (!r.contains(list)) r[list] = Json::array();
    r[list].push_back(std::move(entry));
}

// Close and the unloading of the DLL both write; the first one wins, and what is noted after it
// does not reach the file.
bool reportWritten = false;
void writeReport() {
    if (reportWritten) return;
    reportWritten = true;
    const std::string path = environment("CORVANA_STANDIN_REPORT");
    if (path.empty()) return;
    std::ofstream(wide(path).c_str(), std::ios::binary) << report().dump(2) << "\n";
}

// ---- COM objects ------------------------------------------------------------------------

template <typename Interface>
class Object : public Interface {
public:
    // The ids QueryInterface answers to besides IUnknown. A class names each version it
    // implements; those versions extend one another, so one pointer serves for all of them.
    explicit Object(std::vector<GUID> iids) : iids_(std::move(iids)) {}
    // Release deletes through this base, so without a virtual destructor the references that
    // ResourceArgs holds would not be given back.
    virtual ~Object() = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID wanted, void** object) override {
        if (!object) return E_POINTER;
        bool known = IsEqualGUID(wanted, IID_UNKNOWN);
        for (const GUID& iid : iids_) known = known || IsEqualGUID(wanted, iid);
        if (!known) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<Interface*>(this);
        this->AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // Uses the value the decrement returned: reading the counter again could see another
        // thread's change, and after the delete there is no member left to read.
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

private:
    std::vector<GUID> iids_;
    // Starts at one, the creator's reference: the code that says new has to Release it or hand it
    // on.
    std::atomic<ULONG> references_{1};
};

// Fills a place in the interface's table for a method that does nothing here but return E_NOTIMPL.
// Callers find methods by position, so each place must exist; the order itself comes from the
// interface. The x64 convention lets the caller clean up its arguments, so a body without
// parameters can stand in for a method that has some.
#define SLOT(name) \
    HRESULT STDMETHODCALLTYPE name() override { return E_NOTIMPL; }

// Runs `step` on this (the window's) thread once the program's messages
// waiting now have been handled, as the runtime's events arrive.
std::map<UINT_PTR, std::function<void()>>& laterSteps() {
    // The steps still waiting, by timer id: a timer callback without a window gets little but that
    // id to find its step with.
    static std::map<UINT_PTR, std::function<void()>> steps;
    return steps;
}
void CALLBACK runLaterStep(HWND, UINT, UINT_PTR id, DWORD) {
    // A Windows timer repeats until it is killed, and a step is to run once.
    KillTimer(nullptr, id);
    auto found = laterSteps().find(id);
    if (found == laterSteps().end()) return;
    // Taken out of the map before it runs, because a step may call later itself, as
    // finishWhenAnswered does, and so change the map under it.
    std::function<void()> step = std::move(found->second);
    laterSteps().erase(found);
    step();
}
void later(std::function<void()> step, UINT milliseconds = 1) {
    // Without a window SetTimer picks a fresh id. The callback comes through this thread's message
    // loop, not from inside SetTimer, so the step is in the map before it can be looked up; for
    // the same reason nothing runs unless the program keeps its loop going.
    const UINT_PTR id = SetTimer(nullptr, 0, milliseconds, runLaterStep);
    laterSteps()[id] = std::move(step);
}

// ---- the settings -------------------------------------------------------------------------

class Settings final : public Object<ICoreWebView2Settings3> {
public:
    Settings() : Object({IID_ICoreWebView2Settings, IID_ICoreWebView2Settings2, IID_ICoreWebView2Settings3}) {}
    static HRESULT put(const char* name, BOOL value) {
        report()["settings"][name] = value != FALSE;
        return S_OK;
    }
    SLOT(get_IsScriptEnabled)
    HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL v) override { return put("IsScriptEnabled", v); }
    SLOT(get_IsWebMessageEnabled)
    HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL v) override { return put("IsWebMessageEnabled", v); }
    SLOT(get_AreDefaultScriptDialogsEnabled)
    HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL v) override {
        return put("AreDefaultScriptDialogsEnabled", v);
    }
    SLOT(get_IsStatusBarEnabled)
    HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL v) override { return put("IsStatusBarEnabled", v); }
    SLOT(get_AreDevToolsEnabled)
    HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL v) override { return put("AreDevToolsEnabled", v); }
    SLOT(get_AreDefaultContextMenusEnabled)
    HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL v) override {
        return put("AreDefaultContextMenusEnabled", v);
    }
    SLOT(get_AreHostObjectsAllowed)
    HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL v) override { return put("AreHostObjectsAllowed", v); }
    SLOT(get_IsZoomControlEnabled)
    HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL v) override { return put("IsZoomControlEnabled", v); }
    SLOT(get_IsBuiltInErrorPageEnabled)
    HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL v) override {
        return put("IsBuiltInErrorPageEnabled", v);
    }
    SLOT(get_UserAgent)
    SLOT(put_UserAgent)
    SLOT(get_AreBrowserAcceleratorKeysEnabled)
    HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL v) override {
        return put("AreBrowserAcceleratorKeysEnabled", v);
    }
};

// ---- event arguments ------------------------------------------------------------------------

class NavigationArgs final : public Object<ICoreWebView2NavigationStartingEventArgs> {
public:
    // Made with one reference for a single Invoke; playThePage reads cancel once the handler has
    // returned and then releases the object. In the initialiser the inner uri is the parameter,
    // the outer one the member.
    explicit NavigationArgs(std::string uri) : Object({IID_ICoreWebView2NavigationStartingEventArgs}), uri(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* value) override {
        *value = runtimeText(uri);
        return S_OK;
    }
    SLOT(get_IsUserInitiated)
    SLOT(get_IsRedirected)
    SLOT(get_RequestHeaders)
    SLOT(get_Cancel)
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override {
        cancel = value != FALSE;
        return S_OK;
    }
    std::string uri;
    bool cancel = false;
};

class NewWindowArgs final : public Object<ICoreWebView2NewWindowRequestedEventArgs> {
public:
    explicit NewWindowArgs(std::string uri) : Object({IID_ICoreWebView2NewWindowRequestedEventArgs}), uri(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* value) override {
        *value = runtimeText(uri);
        return S_OK;
    }
    SLOT(put_NewWindow)
    SLOT(get_NewWindow)
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
        handled = value != FALSE;
        return S_OK;
    }
    std::string uri;
    bool handled = false;
};

class PermissionArgs final : public Object<ICoreWebView2PermissionRequestedEventArgs> {
public:
    PermissionArgs(std::string uri, PermissionKind kind)
        : Object({IID_ICoreWebView2PermissionRequestedEventArgs}), uri(std::move(uri)), kind(kind) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* value) override {
        *value = runtimeText(uri);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_PermissionKind(PermissionKind* value) override {
        *value = kind;
        return S_OK;
    }
    SLOT(get_IsUserInitiated)
    SLOT(get_State)
    HRESULT STDMETHODCALLTYPE put_State(PermissionState value) override {
        state = value;
        return S_OK;
    }
    std::string uri;
    PermissionKind kind;
    // The answer that leaves the choice to the runtime; it stays when the program does not call
    // put_State.
    PermissionState state = PERMISSION_STATE_DEFAULT;
};

class MessageArgs final : public Object<ICoreWebView2WebMessageReceivedEventArgs> {
public:
    // source is the address the runtime vouches for, as opposed to anything the message says about
    // itself, so the program can tell the page from a foreign sender by it.
    MessageArgs(std::string source, std::string message)
        : Object({IID_ICoreWebView2WebMessageReceivedEventArgs}), source(std::move(source)), message(std::move(message)) {}
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* value) override {
        *value = runtimeText(source);
        return S_OK;
    }
    SLOT(get_WebMessageAsJson)
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* value) override {
        *value = runtimeText(message);
        return S_OK;
    }
    std::string source;
    std::string message;
};

class Request final : public Object<ICoreWebView2WebResourceRequest> {
public:
    explicit Request(std::string uri) : Object({IID_ICoreWebView2WebResourceRequest}), uri(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* value) override {
        *value = runtimeText(uri);
        return S_OK;
    }
    SLOT(put_Uri)
    HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* value) override {
        *value = runtimeText("GET");
        return S_OK;
    }
    std::string uri;
};

// What the environment made for an answer: the program hands it back to put_Response.
class Response final : public Object<ICoreWebView2WebResourceResponse> {
public:
    Response() : Object({IID_ICoreWebView2WebResourceResponse}) {}
    Json answer = Json::object();
};

class ResourceArgs final : public Object<ICoreWebView2WebResourceRequestedEventArgs> {
public:
    // Takes over the reference that new gives the request, and drops it in the destructor together
    // with the response's.
    explicit ResourceArgs(std::string uri)
        : Object({IID_ICoreWebView2WebResourceRequestedEventArgs}), request(new Request(std::move(uri))) {}
    ~ResourceArgs() override {
        request->Release();
        if (response) response->Release();
    }
    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** value) override {
        request->AddRef();
        *value = request;
        return S_OK;
    }
    SLOT(get_Response)
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* value) override {
        if (response) response->Release();
        response = static_cast<Response*>(value);  // only ever one the environment made
        // The program may release its own reference as soon as it has set the response, so this
        // one keeps it for playThePage to read.
        if (response) response->AddRef();
        return S_OK;
    }
    Request* request;
    Response* response = nullptr;
};

class DownloadArgs final : public Object<ICoreWebView2DownloadStartingEventArgs> {
public:
    explicit DownloadArgs(std::wstring path) : Object({IID_ICoreWebView2DownloadStartingEventArgs}), path(std::move(path)) {}
    SLOT(get_DownloadOperation)
    SLOT(get_Cancel)
    SLOT(put_Cancel)
    HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* value) override {
        *value = runtimeText(utf8(path.c_str()));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR value) override {
        path = value ? value : L"";
        return S_OK;
    }
    SLOT(get_Handled)
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
        handled = value != FALSE;
        return S_OK;
    }
    std::wstring path;
    bool handled = false;
};

// ---- the webview ---------------------------------------------------------------------------

class WebView;
// Made by CreateCoreWebView2Controller and handed out by the controller. The global keeps the
// first reference, so the step that Navigate puts off can use this without taking one.
WebView* theWebView = nullptr;
HWND parentWindow = nullptr;

class WebView final : public Object<ICoreWebView2_4> {
public:
    WebView() : Object({IID_ICoreWebView2, IID_ICoreWebView2_2, IID_ICoreWebView2_3, IID_ICoreWebView2_4}) {}
    ~WebView() override {
        for (IUnknown* handler : handlers_) handler->Release();
        settings_->Release();
    }

    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** value) override {
        settings_->AddRef();
        *value = settings_;
        return S_OK;
    }
    SLOT(get_Source)
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
    SLOT(NavigateToString)
    HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* h, EventToken* t) override {
        return keep(navigation_, h, t, "NavigationStarting");
    }
    SLOT(remove_NavigationStarting)
    SLOT(add_ContentLoading)
    SLOT(remove_ContentLoading)
    SLOT(add_SourceChanged)
    SLOT(remove_SourceChanged)
    SLOT(add_HistoryChanged)
    SLOT(remove_HistoryChanged)
    SLOT(add_NavigationCompleted)
    SLOT(remove_NavigationCompleted)
    HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler* h,
                                                          EventToken* t) override {
        return keep(frameNavigation_, h, t, "FrameNavigationStarting");
    }
    SLOT(remove_FrameNavigationStarting)
    SLOT(add_FrameNavigationCompleted)
    SLOT(remove_FrameNavigationCompleted)
    SLOT(add_ScriptDialogOpening)
    SLOT(remove_ScriptDialogOpening)
    HRESULT STDMETHODCALLTYPE add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler* h,
                                                      EventToken* t) override {
        return keep(permission_, h, t, "PermissionRequested");
    }
    SLOT(remove_PermissionRequested)
    SLOT(add_ProcessFailed)
    SLOT(remove_ProcessFailed)
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* done) override {
        // Recorded, not run: there is no script engine here. The completion is put off so that it
        // arrives after this call has returned, as the real runtime's does, and the extra
        // reference keeps the handler alive until then.
        note("documentScripts", utf8(script));
        report()["calls"].push_back("AddScriptToExecuteOnDocumentCreated");
        if (done) {
            done->AddRef();
            later([done] {
                done->Invoke(S_OK, L"1");
                done->Release();
            });
        }
        return S_OK;
    }
    SLOT(RemoveScriptToExecuteOnDocumentCreated)
    HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* done) override {
        note("executedScripts", utf8(script));
        if (done) {
            done->AddRef();
            later([done] {
                // Results come as JSON text, so a script without a value answers with the word
                // null rather than an empty string.
                done->Invoke(S_OK, L"null");
                done->Release();
            });
        }
        return S_OK;
    }
    SLOT(CapturePreview)
    SLOT(Reload)
    SLOT(PostWebMessageAsJson)
    HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR message) override {
        note("postedMessages", utf8(message));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* h, EventToken* t) override {
        return keep(message_, h, t, "WebMessageReceived");
    }
    SLOT(remove_WebMessageReceived)
    SLOT(CallDevToolsProtocolMethod)
    SLOT(get_BrowserProcessId)
    SLOT(get_CanGoBack)
    SLOT(get_CanGoForward)
    SLOT(GoBack)
    SLOT(GoForward)
    SLOT(GetDevToolsProtocolEventReceiver)
    SLOT(Stop)
    HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* h, EventToken* t) override {
        return keep(newWindow_, h, t, "NewWindowRequested");
    }
    SLOT(remove_NewWindowRequested)
    SLOT(add_DocumentTitleChanged)
    SLOT(remove_DocumentTitleChanged)
    SLOT(get_DocumentTitle)
    SLOT(AddHostObjectToScript)
    SLOT(RemoveHostObjectFromScript)
    SLOT(OpenDevToolsWindow)
    SLOT(add_ContainsFullScreenElementChanged)
    SLOT(remove_ContainsFullScreenElementChanged)
    SLOT(get_ContainsFullScreenElement)
    HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* h,
                                                       EventToken* t) override {
        return keep(resource_, h, t, "WebResourceRequested");
    }
    SLOT(remove_WebResourceRequested)
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, WebResourceContext context) override {
        // Kept for the report alone; playThePage calls the resource handler for its paths whether
        // or not a filter covers them.
        note("resourceFilters", Json{{"uri", utf8(uri)}, {"context", context}});
        return S_OK;
    }
    SLOT(RemoveWebResourceRequestedFilter)
    SLOT(add_WindowCloseRequested)
    SLOT(remove_WindowCloseRequested)
    SLOT(add_WebResourceResponseReceived)
    SLOT(remove_WebResourceResponseReceived)
    SLOT(NavigateWithWebResourceRequest)
    SLOT(add_DOMContentLoaded)
    SLOT(remove_DOMContentLoaded)
    SLOT(get_CookieManager)
    SLOT(get_Environment)
    SLOT(TrySuspend)
    SLOT(Resume)
    SLOT(get_IsSuspended)
    SLOT(SetVirtualHostNameToFolderMapping)
    SLOT(ClearVirtualHostNameToFolderMapping)
    SLOT(add_FrameCreated)
    SLOT(remove_FrameCreated)
    HRESULT STDMETHODCALLTYPE add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler* h, EventToken* t) override {
        return keep(download_, h, t, "DownloadStarting");
    }

    // The page's part, played once the program has navigated.
    void playThePage();

private:
    template <typename Handler>
    HRESULT keep(Handler*& slot, Handler* handler, EventToken* token, const char* name) {
        if (!handler) return E_INVALIDARG;
        // handlers_ holds the reference and the slot is a plain pointer for playThePage to call. A
        // second handler for one event takes the slot over, while the first stays held but is no
        // longer called.
        handler->AddRef();
        // The token is the handler's place counted from 1, as the size is read after the push: the
        // first handler gets 1, the fourth 4.
        handlers_.push_back(handler);
        slot = handler;
        *token = EventToken{static_cast<std::int64_t>(handlers_.size())};
        report()["calls"].push_back(std::string("add_") + name);
        return S_OK;
    }

    Settings* settings_ = new Settings();
    std::vector<IUnknown*> handlers_;
    ICoreWebView2NavigationStartingEventHandler* navigation_ = nullptr;
    ICoreWebView2NavigationStartingEventHandler* frameNavigation_ = nullptr;
    ICoreWebView2NewWindowRequestedEventHandler* newWindow_ = nullptr;
    ICoreWebView2PermissionRequestedEventHandler* permission_ = nullptr;
    ICoreWebView2WebMessageReceivedEventHandler* message_ = nullptr;
    ICoreWebView2WebResourceRequestedEventHandler* resource_ = nullptr;
    ICoreWebView2DownloadStartingEventHandler* download_ = nullptr;
    // Set by the first Navigate, so that later ones are recorded without playing the page again.
    bool played_ = false;
};

// ---- the controller and the environment -----------------------------------------------------

class Controller final : public Object<ICoreWebView2Controller> {
public:
    Controller() : Object({IID_ICoreWebView2Controller}) {}
    SLOT(get_IsVisible)
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override {
        report()["visible"] = visible != FALSE;
        return S_OK;
    }
    SLOT(get_Bounds)
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override {
        report()["viewBounds"] = Json::array({bounds.left, bounds.top, bounds.right, bounds.bottom});
        return S_OK;
    }
    SLOT(get_ZoomFactor)
    SLOT(put_ZoomFactor)
    SLOT(add_ZoomFactorChanged)
    SLOT(remove_ZoomFactorChanged)
    SLOT(SetBoundsAndZoomFactor)
    HRESULT STDMETHODCALLTYPE MoveFocus(MoveFocusReason) override { return S_OK; }
    SLOT(add_MoveFocusRequested)
    SLOT(remove_MoveFocusRequested)
    SLOT(add_GotFocus)
    SLOT(remove_GotFocus)
    SLOT(add_LostFocus)
    SLOT(remove_LostFocus)
    SLOT(add_AcceleratorKeyPressed)
    SLOT(remove_AcceleratorKeyPressed)
    SLOT(get_ParentWindow)
    SLOT(put_ParentWindow)
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Close() override {
        report()["calls"].push_back("Close");
        // Fixes the report at this point: it includes this Close, and calls that come later are
        // not written.
        writeReport();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** value) override {
        theWebView->AddRef();
        *value = theWebView;
        return S_OK;
    }
};

class Environment final : public Object<ICoreWebView2Environment> {
public:
    Environment() : Object({IID_ICoreWebView2Environment}) {}
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* done) override {
        report()["calls"].push_back("CreateCoreWebView2Controller");
        parentWindow = parent;
        // Made before the completion runs, because get_CoreWebView2 needs it as soon as the
        // program has the controller.
        theWebView = new WebView();
        done->AddRef();
        later([done] {
            auto* controller = new Controller();
            done->Invoke(S_OK, controller);
            // The program has to take its own reference during Invoke if it wants to keep the
            // controller, because this gives up the one from new.
            controller->Release();
            done->Release();
        });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                                        ICoreWebView2WebResourceResponse** made) override {
        auto* response = new Response();
        std::string body;
        if (content) {
            // The body comes in pieces of at most 64 KiB: 150,000 bytes can take reads of 65,536,
            // 65,536 and 18,928, and a read of 0 bytes ends the loop.
            char buffer[65536];
            ULONG read = 0;
            LARGE_INTEGER start{};
            // The stream may stand at its end after the program wrote it, and reading from there
            // would give an empty body.
            content->Seek(start, STREAM_SEEK_SET, nullptr);
            while (SUCCEEDED(content->Read(buffer, sizeof(buffer), &read)) && read > 0) body.append(buffer, read);
        }
        // Base64, because a JSON string has to be UTF-8 and the body may be an image or any other
        // bytes.
        response->answer = Json{{"status", status}, {"reason", utf8(reason)}, {"headers", utf8(headers)},
                                {"body", base64(body)}};
        *made = response;
        return S_OK;
    }
};

// ---- the page's part --------------------------------------------------------------------------

std::vector<std::string> requestedPaths() {
    std::vector<std::string> paths;
    std::string listed = environment("CORVANA_STANDIN_PATHS");
    for (std::size_t start = 0; start < listed.size();) {
        // Without a further line break find gives npos, which min cuts to the length. Of the three
        // lines "/", "" and "/a.css" the empty one has end equal to start and is passed over, so
        // two paths come out.
        const std::size_t end = std::min(listed.find('\n', start), listed.size());
        if (end > start) paths.push_back(listed.substr(start, end - start));
        start = end + 1;
    }
    if (paths.empty()) paths = {"/", "/index.html"};
    return paths;
}

void measureTheWindow(const char* name) {
    // The parent may be a child window of the program's, so size and title are read from the root
    // above it; sameAsParent tells the two cases apart.
    const HWND top = GetAncestor(parentWindow, GA_ROOT);
    RECT outer{}, client{}, work{};
    GetWindowRect(top, &outer);
    GetClientRect(top, &client);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    wchar_t title[256] = {};
    GetWindowTextW(top, title, 256);
    report()["window"][name] = Json{
        {"outer", {outer.left, outer.top, outer.right, outer.bottom}},
        {"client", {client.right - client.left, client.bottom - client.top}},
        {"workArea", {work.left, work.top, work.right, work.bottom}},
        {"dpi", GetDpiForWindow(top)},
        {"title", utf8(title)},
        {"icon", GetClassLongPtrW(top, GCLP_HICON) != 0},
        {"sameAsParent", top == parentWindow},
    };
}

void finishWhenAnswered(ULONGLONG deadline);

HRESULT WebView::Navigate(LPCWSTR uri) {
    note("navigated", utf8(uri));
    // Puts the page's part off so that this call returns first: the program gets its events from
    // the message loop, not from within its own Navigate.
    if (!played_) {
        played_ = true;
        later([this] { playThePage(); });
    }
    return S_OK;
}

void WebView::playThePage() {
    const std::string origin = PAGE_ORIGIN;
    // The window as it first stands.
    measureTheWindow("atStart");

    // The page's files, through the program's resource handler.
    for (const std::string& path : requestedPaths()) {
        // Each event below goes the same way: make the arguments, call the handler directly, read
        // what it left in them, release them. The values are read as soon as Invoke returns, so a
        // decision taken later would not be seen.
        auto* args = new ResourceArgs(origin + path);
        if (resource_) resource_->Invoke(this, args);
        // A JSON null marks a path the program gave no response for, unlike a response with an
        // error status.
        Json answer = args->response ? args->response->answer : Json(nullptr);
        note("resources", Json{{"path", path}, {"answer", answer}});
        args->Release();
    }

    // Navigations of the document and of a frame.
    const struct {
        const char* uri;
        bool frame;
    } navigations[] = {
        {"https://corvana-app.invalid/index.html", false},
        {"https://corvana-app.invalid/desktop/releases/v1.1.0/corvana_1.1.0_x64-setup.exe", false},
        {"https://example.com/help", false},
        {"file:///C:/Windows/win.ini", false},
        {"corvana://app/index.html", false},
        {"https://evil.example/frame", true},
        {"about:blank", true},
    };
    for (const auto& n : navigations) {
        auto* args = new NavigationArgs(n.uri);
        ICoreWebView2NavigationStartingEventHandler* handler = n.frame ? frameNavigation_ : navigation_;
        if (handler) handler->Invoke(this, args);
        // With no handler registered cancelled is false as well; the calls list shows whether one
        // was added.
        note("navigations", Json{{"uri", n.uri}, {"frame", n.frame}, {"cancelled", args->cancel}});
        args->Release();
    }
    for (const char* uri : {"https://example.com/new-window", "javascript:alert(1)"}) {
        auto* args = new NewWindowArgs(uri);
        if (newWindow_) newWindow_->Invoke(this, args);
        note("newWindows", Json{{"uri", uri}, {"handled", args->handled}});
        args->Release();
    }

    // Permissions: the clipboard for the page only, nothing else.
    const struct {
        const char* uri;
        PermissionKind kind;
    } permissions[] = {
        {"https://corvana-app.invalid/index.html", PERMISSION_KIND_CLIPBOARD_READ},
        {"https://evil.example/", PERMISSION_KIND_CLIPBOARD_READ},
        {"https://corvana-app.invalid/index.html", 2 /* camera */},
    };
    for (const auto& p : permissions) {
        auto* args = new PermissionArgs(p.uri, p.kind);
        if (permission_) permission_->Invoke(this, args);
        note("permissions", Json{{"uri", p.uri}, {"kind", p.kind}, {"state", args->state}});
        args->Release();
    }

    // Bridge messages, each followed by what the program posts back.
    const struct {
        // Requests 1, 3 and 4 come from the page's origin, 2 and 5 from others, which gives the
        // three answers that finishWhenAnswered waits for. The inner message is JSON text inside a
        // JSON string, so its quotes are escaped.
        const char* source;
        const char* message;
    } messages[] = {
        {"https://corvana-app.invalid/index.html", R"({"request":1,"message":"{\"operation\":\"version\"}"})"},
        {"https://evil.example/", R"({"request":2,"message":"{\"operation\":\"version\"}"})"},
        {"https://corvana-app.invalid/index.html", R"({"request":3,"message":"{\"operation\":\"check\",\"timeoutMs\":1000}"})"},
        {"https://corvana-app.invalid/index.html", R"({"request":4,"message":"{\"operation\":\"exit\"}"})"},
        {"corvana://app/index.html", R"({"request":5,"message":"{\"operation\":\"restart\"}"})"},
    };
    for (const auto& m : messages) {
        auto* args = new MessageArgs(m.source, m.message);
        if (message_) message_->Invoke(this, args);
        note("sentMessages", Json{{"source", m.source}, {"message", m.message}});
        args->Release();
    }

    // Two saves of one name: the runtime's own choice is the Downloads folder
    // and the suggested name; each save writes its file, as the runtime would.
    PWSTR downloads = nullptr;
    SHGetKnownFolderPath(FOLDERID_Downloads, KF_FLAG_CREATE, nullptr, &downloads);
    const std::wstring suggested = std::wstring(downloads ? downloads : L"") + L"\\日报 2026-12-18.html";
    CoTaskMemFree(downloads);
    std::vector<std::wstring> written;
    for (int i = 0; i < 2; ++i) {
        auto* args = new DownloadArgs(suggested);
        if (download_) download_->Invoke(this, args);
        note("downloads", Json{{"suggested", utf8(suggested.c_str())}, {"path", utf8(args->path.c_str())},
                               {"handled", args->handled}});
        // Really creates the file, so that the second round finds the first name taken. CREATE_NEW
        // fails on an existing file, and such a path stays out of written, so a file that was
        // there before is not deleted below.
        const HANDLE file = CreateFileW(args->path.c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            written.push_back(args->path);
        }
        args->Release();
    }
    // Deleted after both rounds; deleting within the loop would free the name again before the
    // second save asks for it.
    for (const std::wstring& path : written) {
        if (!DeleteFileW(path.c_str())) note("undeleted", Json{{"path", utf8(path.c_str())}, {"error", GetLastError()}});
    }

    // The window made smaller than it may be, then closed, once the three
    // messages of the page are answered (or after 20 s).
    finishWhenAnswered(GetTickCount64() + 20'000);
}

void finishWhenAnswered(ULONGLONG deadline) {
    // Indexing puts a null here while nothing has been posted, hence the test for an array before
    // its size.
    const Json& posted = report()["postedMessages"];
    if ((!posted.is_array() || posted.size() < 3) && GetTickCount64() < deadline) {
        // Waits by a timer, not a loop, so the program's messages go on being handled and its
        // answers can come; with 20 s and steps of 50 ms that is at most about 400 tries.
        later([deadline] { finishWhenAnswered(deadline); }, 50);
        return;
    }
    const HWND top = GetAncestor(parentWindow, GA_ROOT);
    // Asks for 600 by 400 and then measures what the window really took, so the report shows
    // whether the program held to its least size.
    SetWindowPos(top, nullptr, 10, 10, 600, 400, SWP_NOZORDER | SWP_NOACTIVATE);
    measureTheWindow("afterShrinking");
    // Posted, not sent, so the window closes from the message loop after this step has ended.
    PostMessageW(top, WM_CLOSE, 0, 0);
}

}  // namespace

// Where the program comes in: it gets an environment through done, from that a controller, from
// that the view, and its first Navigate starts the page's part. C linkage keeps the exported name
// plain, so it can be looked up by name.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    bool checkRunningInstance, int runtimeType, PCWSTR userDataFolder, IUnknown* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) {
    // From the program's start to this call.
    FILETIME created{}, exited{}, kernel{}, user{}, now{};
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    GetSystemTimePreciseAsFileTime(&now);
    // Joins the two halves; the cast comes first, because a 32-bit value cannot be shifted by 32
    // and keep the high half.
    const auto ticks = [](FILETIME t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    // File times count steps of 100 ns, so 2,500,000 of them are 250 ms.
    report()["environmentAskedAfterMs"] = static_cast<double>(ticks(now) - ticks(created)) / 10'000.0;
    // Starts the list afresh with this call; other methods append to it, so it shows the order the
    // program worked in.
    report()["calls"] = Json::array({"CreateWebViewEnvironmentWithOptionsInternal"});
    report()["environmentRequest"] = Json{{"checkRunningInstance", checkRunningInstance},
                                          {"runtimeType", runtimeType},
                                          {"userDataFolder", utf8(userDataFolder)},
                                          {"options", environmentOptions != nullptr}};
    // Checked after the recording, so that even a call without a handler is in the report.
    if (!done) return E_POINTER;
    done->AddRef();
    // CORVANA_STANDIN_FAIL=environment: the runtime fails to start, as a broken install does.
    if (environment("CORVANA_STANDIN_FAIL") == "environment") {
        // The call itself succeeds and the failure comes through the handler with no environment,
        // so the program has to check the result it is given there, too.
        later([done] {
            done->Invoke(E_FAIL, nullptr);
            done->Release();
        });
        return S_OK;
    }
    later([done] {
        auto* environment = new Environment();
        done->Invoke(S_OK, environment);
        environment->Release();
        done->Release();
    });
    return S_OK;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    // For runs in which the program does not close a view, such as the failing environment; after
    // a Close this does nothing.
    if (reason == DLL_PROCESS_DETACH) writeReport();
    return TRUE;
}
