/*
 * Gives C++ callers binary-compatible views of the WebView2 runtime's objects: abstract structs
 * whose virtual methods line up with the runtime's method tables. Control starts at the exported
 * creation function, whose completion handler receives an environment; the environment makes a
 * controller, and the controller hands out the webview and through it the settings. After that the
 * runtime calls back through the event handler structs, passing argument objects that are read and
 * answered inside Invoke. Nothing here has a body or keeps state, so what matters is slot order,
 * parameter types and calling convention. The usual COM reference counting applies to the pointers
 * that pass through.
 */
#pragma once
// The COM interfaces of the WebView2 runtime that the Windows window uses,
// declared here because no SDK can be had for this build. A COM interface is
// its identifier and its method order: each interface below lists every
// method of the published definition in order up to the last one this
// program calls (or, for a handler, the one it implements). The runtime's
// own methods past that point are never reached through these declarations.
// The table of what is declared, and from which published version, is
// webview2_interfaces.md beside this file; change both together.
#include <windows.h>
// After windows.h, which it needs.
#include <objidl.h>

#include <cstdint>

namespace corvana::host::webview2 {

// EventRegistrationToken of the runtime's event registrations.
struct EventToken {
    // Written by an add_ method to identify that registration. Each matching remove_ method below
    // is declared only as a placeholder, so a registration made through these declarations cannot
    // be withdrawn through them. The 64-bit width must stay, because the runtime writes the whole
    // field through the pointer it is given.
    std::int64_t value;
};

using PermissionKind = int;
// Plain int takes the place of the runtime's enum, and both are 32 bits wide. That width matters
// in get_PermissionKind, where the runtime writes through a pointer. Kinds with no constant here
// can still arrive, so code that tests the kind needs a branch for the rest.
inline constexpr PermissionKind PERMISSION_KIND_CLIPBOARD_READ = 6;
using PermissionState = int;
// DEFAULT leaves the decision to the runtime, which normally asks the user; ALLOW and DENY settle
// the request without a prompt.
inline constexpr PermissionState PERMISSION_STATE_DEFAULT = 0;
inline constexpr PermissionState PERMISSION_STATE_ALLOW = 1;
inline constexpr PermissionState PERMISSION_STATE_DENY = 2;
using WebResourceContext = int;
// Makes a filter match on its URI pattern alone, whatever kind of resource is being loaded.
inline constexpr WebResourceContext WEB_RESOURCE_CONTEXT_ALL = 0;
using MoveFocusReason = int;
inline constexpr MoveFocusReason MOVE_FOCUS_REASON_PROGRAMMATIC = 0;

// The signatures below name these types before their definitions; for example, the environment's
// completion handler takes an ICoreWebView2Environment pointer. An incomplete type is enough for a
// pointer parameter, so the definitions can stay grouped by subject.
struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;
struct ICoreWebView2Settings;
struct ICoreWebView2WebResourceResponse;
struct ICoreWebView2NavigationStartingEventHandler;
struct ICoreWebView2NewWindowRequestedEventHandler;
struct ICoreWebView2PermissionRequestedEventHandler;
struct ICoreWebView2WebMessageReceivedEventHandler;
struct ICoreWebView2WebResourceRequestedEventHandler;
struct ICoreWebView2DownloadStartingEventHandler;
struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler;
struct ICoreWebView2ExecuteScriptCompletedHandler;
struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler;

// A method slot this program never calls: declared for the order alone.
#define CORVANA_WEBVIEW2_UNUSED(name) virtual HRESULT STDMETHODCALLTYPE name() = 0

// ---- creation ---------------------------------------------------------------------

inline constexpr GUID IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler = {
    0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
// Implemented by the program and called by the runtime. IUnknown fills slots 0 to 2 of the method
// table, so Invoke sits in slot 3, as it does in every handler below. A virtual destructor or
// another virtual method placed before Invoke would move it, and the runtime would then call the
// wrong function.
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : IUnknown {
    // Check errorCode before using environment. By COM's rule for input pointers, the pointer is
    // only lent for the call: AddRef it to keep it after Invoke returns.
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, ICoreWebView2Environment* environment) = 0;
};

inline constexpr GUID IID_ICoreWebView2Environment = {
    0xb96d755e, 0x0319, 0x4e92, {0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc}};
struct ICoreWebView2Environment : IUnknown {
    // Asynchronous: a success code here means only that creation has begun, and the controller or
    // the final error arrives in the handler. The calling thread must keep pumping window
    // messages, or the completion is not delivered.
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parentWindow, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;
    // Builds the object that put_Response later takes. The headers travel as one string with a
    // newline between them, not as a list. The response comes back with a reference that the
    // caller must release.
    virtual HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int statusCode,
                                                                LPCWSTR reasonPhrase, LPCWSTR headers,
                                                                ICoreWebView2WebResourceResponse** response) = 0;
};

inline constexpr GUID IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler = {
    0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : IUnknown {
    // The controller is the root of everything that follows, so it needs an AddRef here if the
    // window is to keep it; its get_CoreWebView2 then yields the webview.
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, ICoreWebView2Controller* controller) = 0;
};

// The runtime's creation entry point, exported by its client DLL
// (EBWebView\x64\EmbeddedBrowserWebView.dll of a runtime's version folder).
// runtimeType: RUNTIME_TYPE_INSTALLED for a runtime found in the registry,
// RUNTIME_TYPE_FIXED_VERSION for a folder the program was given.
using CreateWebViewEnvironmentWithOptionsInternal = HRESULT(STDAPICALLTYPE*)(
    bool checkRunningInstance, int runtimeType, PCWSTR userDataFolder, IUnknown* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);
// A narrow string because GetProcAddress takes export names that way. The address it returns has
// no type, so it must be cast to the pointer type above, whose parameter list and calling
// convention have to match the export exactly.
inline constexpr char CREATE_ENVIRONMENT_EXPORT[] = "CreateWebViewEnvironmentWithOptionsInternal";
inline constexpr int RUNTIME_TYPE_INSTALLED = 0;
inline constexpr int RUNTIME_TYPE_FIXED_VERSION = 1;

// ---- the controller, the webview, its settings --------------------------------------

inline constexpr GUID IID_ICoreWebView2Controller = {
    0x4d00c0d1, 0x9434, 0x4eb6, {0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f}};
// Ties one webview to its parent window: visibility, size, focus and lifetime go through here,
// while page content goes through ICoreWebView2.
struct ICoreWebView2Controller : IUnknown {
    // A placeholder takes one table slot whatever the real parameters are, but its empty parameter
    // list makes it wrong to call. To start using such a method, replace the placeholder in place
    // with the full signature. Counting from IUnknown's slots 0 to 2, this is slot 3,
    // put_IsVisible is 4 and put_Bounds is 6; deleting one line would shift every later call by
    // one.
    CORVANA_WEBVIEW2_UNUSED(get_IsVisible);
    virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL isVisible) = 0;
    CORVANA_WEBVIEW2_UNUSED(get_Bounds);
    // The rectangle is in the parent's client coordinates. The webview does not follow the
    // parent's size by itself, so it has to be set again after each resize.
    virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;
    CORVANA_WEBVIEW2_UNUSED(get_ZoomFactor);
    CORVANA_WEBVIEW2_UNUSED(put_ZoomFactor);
    CORVANA_WEBVIEW2_UNUSED(add_ZoomFactorChanged);
    CORVANA_WEBVIEW2_UNUSED(remove_ZoomFactorChanged);
    CORVANA_WEBVIEW2_UNUSED(SetBoundsAndZoomFactor);
    virtual HRESULT STDMETHODCALLTYPE MoveFocus(MoveFocusReason reason) = 0;
    CORVANA_WEBVIEW2_UNUSED(add_MoveFocusRequested);
    CORVANA_WEBVIEW2_UNUSED(remove_MoveFocusRequested);
    CORVANA_WEBVIEW2_UNUSED(add_GotFocus);
    CORVANA_WEBVIEW2_UNUSED(remove_GotFocus);
    CORVANA_WEBVIEW2_UNUSED(add_LostFocus);
    CORVANA_WEBVIEW2_UNUSED(remove_LostFocus);
    CORVANA_WEBVIEW2_UNUSED(add_AcceleratorKeyPressed);
    CORVANA_WEBVIEW2_UNUSED(remove_AcceleratorKeyPressed);
    CORVANA_WEBVIEW2_UNUSED(get_ParentWindow);
    CORVANA_WEBVIEW2_UNUSED(put_ParentWindow);
    // Needed when the parent window moves without a change of size, so that popups and dialogs the
    // webview has placed on screen stay in the right position.
    virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;
    // Shuts the webview down at once instead of waiting for the last reference to go. Calls made
    // on the webview after this fail, so it belongs at the end of teardown.
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
    // Returns a reference that the caller must release. It is slot 25, the last one declared: 3
    // from IUnknown plus the 22 methods above it.
    virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** webView) = 0;
};

inline constexpr GUID IID_ICoreWebView2 = {
    0x76eceacb, 0x0462, 0x4d94, {0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e}};
// Has 58 methods of its own after IUnknown's 3, so its table fills slots 0 to 60 and a derived
// version starts at slot 61.
struct ICoreWebView2 : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;
    CORVANA_WEBVIEW2_UNUSED(get_Source);
    // Only starts the load. Handlers, filters, settings and start-up scripts that must apply to
    // the first page have to be in place before this call, since a handler added later does not
    // see a navigation that has already started.
    virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;
    CORVANA_WEBVIEW2_UNUSED(NavigateToString);
    virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                             EventToken* token) = 0;
    CORVANA_WEBVIEW2_UNUSED(remove_NavigationStarting);
    CORVANA_WEBVIEW2_UNUSED(add_ContentLoading);
    CORVANA_WEBVIEW2_UNUSED(remove_ContentLoading);
    CORVANA_WEBVIEW2_UNUSED(add_SourceChanged);
    CORVANA_WEBVIEW2_UNUSED(remove_SourceChanged);
    CORVANA_WEBVIEW2_UNUSED(add_HistoryChanged);
    CORVANA_WEBVIEW2_UNUSED(remove_HistoryChanged);
    CORVANA_WEBVIEW2_UNUSED(add_NavigationCompleted);
    CORVANA_WEBVIEW2_UNUSED(remove_NavigationCompleted);
    // Frames get the same navigation rule as the top-level document.
    virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                                  EventToken* token) = 0;
    CORVANA_WEBVIEW2_UNUSED(remove_FrameNavigationStarting);
    CORVANA_WEBVIEW2_UNUSED(add_FrameNavigationCompleted);
    CORVANA_WEBVIEW2_UNUSED(remove_FrameNavigationCompleted);
    CORVANA_WEBVIEW2_UNUSED(add_ScriptDialogOpening);
    CORVANA_WEBVIEW2_UNUSED(remove_ScriptDialogOpening);
    virtual HRESULT STDMETHODCALLTYPE add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler* handler,
                                                              EventToken* token) = 0;
    CORVANA_WEBVIEW2_UNUSED(remove_PermissionRequested);
    CORVANA_WEBVIEW2_UNUSED(add_ProcessFailed);
    CORVANA_WEBVIEW2_UNUSED(remove_ProcessFailed);
    // The script runs in documents created after it is registered, ahead of the page's own
    // scripts, and not in the one already loaded. Registration finishes asynchronously, so wait
    // for the handler before navigating if the first page depends on it.
    virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR javaScript, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) = 0;
    CORVANA_WEBVIEW2_UNUSED(RemoveScriptToExecuteOnDocumentCreated);
    // Runs once in the current top-level document, unlike the registration above. The outcome
    // comes back through the handler, not through the return value.
    virtual HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR javaScript,
                                                    ICoreWebView2ExecuteScriptCompletedHandler* handler) = 0;
    CORVANA_WEBVIEW2_UNUSED(CapturePreview);
    CORVANA_WEBVIEW2_UNUSED(Reload);
    CORVANA_WEBVIEW2_UNUSED(PostWebMessageAsJson);
    // Sends text from the host to the page, while add_WebMessageReceived carries the other
    // direction. Both depend on put_IsWebMessageEnabled.
    virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR webMessageAsString) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                             EventToken* token) = 0;
    CORVANA_WEBVIEW2_UNUSED(remove_WebMessageReceived);
    CORVANA_WEBVIEW2_UNUSED(CallDevToolsProtocolMethod);
    CORVANA_WEBVIEW2_UNUSED(get_BrowserProcessId);
    CORVANA_WEBVIEW2_UNUSED(get_CanGoBack);
    CORVANA_WEBVIEW2_UNUSED(get_CanGoForward);
    CORVANA_WEBVIEW2_UNUSED(GoBack);
    CORVANA_WEBVIEW2_UNUSED(GoForward);
    CORVANA_WEBVIEW2_UNUSED(GetDevToolsProtocolEventReceiver);
    CORVANA_WEBVIEW2_UNUSED(Stop);
    virtual HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                                             EventToken* token) = 0;
    CORVANA_WEBVIEW2_UNUSED(remove_NewWindowRequested);
    CORVANA_WEBVIEW2_UNUSED(add_DocumentTitleChanged);
    CORVANA_WEBVIEW2_UNUSED(remove_DocumentTitleChanged);
    CORVANA_WEBVIEW2_UNUSED(get_DocumentTitle);
    CORVANA_WEBVIEW2_UNUSED(AddHostObjectToScript);
    CORVANA_WEBVIEW2_UNUSED(RemoveHostObjectFromScript);
    CORVANA_WEBVIEW2_UNUSED(OpenDevToolsWindow);
    CORVANA_WEBVIEW2_UNUSED(add_ContainsFullScreenElementChanged);
    CORVANA_WEBVIEW2_UNUSED(remove_ContainsFullScreenElementChanged);
    CORVANA_WEBVIEW2_UNUSED(get_ContainsFullScreenElement);
    virtual HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                                               EventToken* token) = 0;
    CORVANA_WEBVIEW2_UNUSED(remove_WebResourceRequested);
    // Works as a pair with add_WebResourceRequested: a handler with no matching filter is not
    // called, and a filter with no handler has nobody to answer. The URI may contain wildcards.
    virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri,
                                                                    WebResourceContext resourceContext) = 0;
    // Declared to the end: the later versions below follow these slots.
    CORVANA_WEBVIEW2_UNUSED(RemoveWebResourceRequestedFilter);
    CORVANA_WEBVIEW2_UNUSED(add_WindowCloseRequested);
    CORVANA_WEBVIEW2_UNUSED(remove_WindowCloseRequested);
};

// The later versions of the webview, declared for the order of the one the
// saves need (ICoreWebView2_4's DownloadStarting).
inline constexpr GUID IID_ICoreWebView2_2 = {
    0x9e8f0cf8, 0xe670, 0x4b5e, {0xb2, 0xbc, 0x73, 0xe0, 0x61, 0xe3, 0x18, 0x4c}};
// Single inheritance appends these 7 slots after the base's, giving 61 to 67. Each name must
// differ from the names in the base: a placeholder repeating a base placeholder's name would
// override that slot instead of adding one, and everything after it would move up.
struct ICoreWebView2_2 : ICoreWebView2 {
    CORVANA_WEBVIEW2_UNUSED(add_WebResourceResponseReceived);
    CORVANA_WEBVIEW2_UNUSED(remove_WebResourceResponseReceived);
    CORVANA_WEBVIEW2_UNUSED(NavigateWithWebResourceRequest);
    CORVANA_WEBVIEW2_UNUSED(add_DOMContentLoaded);
    CORVANA_WEBVIEW2_UNUSED(remove_DOMContentLoaded);
    CORVANA_WEBVIEW2_UNUSED(get_CookieManager);
    CORVANA_WEBVIEW2_UNUSED(get_Environment);
};
inline constexpr GUID IID_ICoreWebView2_3 = {
    0xa0d6df20, 0x3b92, 0x416d, {0xaa, 0x0c, 0x43, 0x7a, 0x9c, 0x72, 0x78, 0x57}};
// Adds slots 68 to 72, which are needed only to put the next version's methods in the right place.
struct ICoreWebView2_3 : ICoreWebView2_2 {
    CORVANA_WEBVIEW2_UNUSED(TrySuspend);
    CORVANA_WEBVIEW2_UNUSED(Resume);
    CORVANA_WEBVIEW2_UNUSED(get_IsSuspended);
    CORVANA_WEBVIEW2_UNUSED(SetVirtualHostNameToFolderMapping);
    CORVANA_WEBVIEW2_UNUSED(ClearVirtualHostNameToFolderMapping);
};
// Ask for this with QueryInterface on the webview instead of casting the pointer. A runtime older
// than this version answers with an error, and the caller then has to do without the download
// event.
inline constexpr GUID IID_ICoreWebView2_4 = {
    0x20d02d59, 0x6df2, 0x42dc, {0xbd, 0x06, 0xf9, 0x8a, 0x69, 0x4b, 0x13, 0x02}};
struct ICoreWebView2_4 : ICoreWebView2_3 {
    CORVANA_WEBVIEW2_UNUSED(add_FrameCreated);
    CORVANA_WEBVIEW2_UNUSED(remove_FrameCreated);
    // Slot 75: the two FrameCreated placeholders take 73 and 74. The number is right only while
    // each base version above is declared in full.
    virtual HRESULT STDMETHODCALLTYPE add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler* handler,
                                                           EventToken* token) = 0;
};

inline constexpr GUID IID_ICoreWebView2Settings = {
    0xe562e4f0, 0xd7fa, 0x43ac, {0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f, 0x00}};
// Getters and setters alternate, so each setter's position depends on the getter placeholder
// before it: put_IsScriptEnabled is slot 4 and put_IsBuiltInErrorPageEnabled is slot 20. Changes
// generally take effect from the next navigation, not on the page already showing.
struct ICoreWebView2Settings : IUnknown {
    CORVANA_WEBVIEW2_UNUSED(get_IsScriptEnabled);
    virtual HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL enabled) = 0;
    CORVANA_WEBVIEW2_UNUSED(get_IsWebMessageEnabled);
    // Switches page messaging in both directions; when FALSE, the WebMessageReceived handler gets
    // nothing.
    virtual HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL enabled) = 0;
    CORVANA_WEBVIEW2_UNUSED(get_AreDefaultScriptDialogsEnabled);
    virtual HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL enabled) = 0;
    CORVANA_WEBVIEW2_UNUSED(get_IsStatusBarEnabled);
    virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL enabled) = 0;
    CORVANA_WEBVIEW2_UNUSED(get_AreDevToolsEnabled);
    virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL enabled) = 0;
    CORVANA_WEBVIEW2_UNUSED(get_AreDefaultContextMenusEnabled);
    virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) = 0;
    CORVANA_WEBVIEW2_UNUSED(get_AreHostObjectsAllowed);
    virtual HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL allowed) = 0;
    CORVANA_WEBVIEW2_UNUSED(get_IsZoomControlEnabled);
    virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL enabled) = 0;
    CORVANA_WEBVIEW2_UNUSED(get_IsBuiltInErrorPageEnabled);
    virtual HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL enabled) = 0;
};

inline constexpr GUID IID_ICoreWebView2Settings2 = {
    0xee9a0f68, 0xf46c, 0x4e32, {0xac, 0x23, 0xef, 0x8c, 0xac, 0x22, 0x4d, 0x2a}};
// Holds slots 21 and 22 so that Settings3 starts at 23. It has to stay even though both of its
// methods are placeholders.
struct ICoreWebView2Settings2 : ICoreWebView2Settings {
    CORVANA_WEBVIEW2_UNUSED(get_UserAgent);
    CORVANA_WEBVIEW2_UNUSED(put_UserAgent);
};

inline constexpr GUID IID_ICoreWebView2Settings3 = {
    0xfdb5ab74, 0xaf33, 0x4854, {0x84, 0xf0, 0x0a, 0x63, 0x1d, 0xeb, 0x5e, 0xba}};
struct ICoreWebView2Settings3 : ICoreWebView2Settings2 {
    CORVANA_WEBVIEW2_UNUSED(get_AreBrowserAcceleratorKeysEnabled);
    // Slot 24. Covers browser shortcuts such as find and reload, not ordinary editing keys such as
    // copy and paste. It is reached by QueryInterface from the settings object, which can fail on
    // an older runtime.
    virtual HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL enabled) = 0;
};

// ---- completions ------------------------------------------------------------------

inline constexpr GUID IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler = {
    0xb99369f3, 0x9b11, 0x47b5, {0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17}};
struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler : IUnknown {
    // The id names the registered script for a later removal. The string belongs to the runtime
    // and must be copied if it is needed after the call.
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, LPCWSTR id) = 0;
};

inline constexpr GUID IID_ICoreWebView2ExecuteScriptCompletedHandler = {
    0x49511172, 0xcc67, 0x4bca, {0x99, 0x23, 0x13, 0x71, 0x12, 0xf4, 0xc4, 0xcc}};
struct ICoreWebView2ExecuteScriptCompletedHandler : IUnknown {
    // The result is JSON text, not the raw value: a script that yields the string ab arrives as
    // four characters, quotes included, and one that yields nothing arrives as the word null.
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, LPCWSTR resultObjectAsJson) = 0;
};

// ---- events -------------------------------------------------------------------------

inline constexpr GUID IID_ICoreWebView2NavigationStartingEventArgs = {
    0x5b495469, 0xe119, 0x438a, {0x9b, 0x18, 0x76, 0x04, 0xf2, 0x5f, 0x2e, 0x49}};
struct ICoreWebView2NavigationStartingEventArgs : IUnknown {
    // As with the other LPWSTR outputs below, the runtime allocates the string and the caller must
    // free it with CoTaskMemFree on every path, early returns included.
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    CORVANA_WEBVIEW2_UNUSED(get_IsUserInitiated);
    CORVANA_WEBVIEW2_UNUSED(get_IsRedirected);
    CORVANA_WEBVIEW2_UNUSED(get_RequestHeaders);
    CORVANA_WEBVIEW2_UNUSED(get_Cancel);
    // Takes effect only if set before Invoke returns, because the navigation goes ahead once the
    // handler is done.
    virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;
};
inline constexpr GUID IID_ICoreWebView2NavigationStartingEventHandler = {
    0x9adbe429, 0xf36d, 0x432b, {0x9d, 0xdc, 0xf8, 0x88, 0x1f, 0xbd, 0x76, 0xe3}};
struct ICoreWebView2NavigationStartingEventHandler : IUnknown {
    // add_NavigationStarting and add_FrameNavigationStarting both take this type, so one object
    // can serve both events. The arguments declared here do not say which of the two raised the
    // call.
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NavigationStartingEventArgs* args) = 0;
};

inline constexpr GUID IID_ICoreWebView2NewWindowRequestedEventArgs = {
    0x34acb11c, 0xfc37, 0x4418, {0x91, 0x32, 0xf9, 0xc2, 0x1d, 0x1e, 0xaf, 0xb9}};
struct ICoreWebView2NewWindowRequestedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    CORVANA_WEBVIEW2_UNUSED(put_NewWindow);
    CORVANA_WEBVIEW2_UNUSED(get_NewWindow);
    // TRUE with no replacement window supplied means that no window opens. Left FALSE, the runtime
    // opens a window of its own, so set it on every path that must prevent that.
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
};
inline constexpr GUID IID_ICoreWebView2NewWindowRequestedEventHandler = {
    0xd4c185fe, 0xc81c, 0x4989, {0x97, 0xaf, 0x2d, 0x3f, 0xa7, 0xab, 0x56, 0x51}};
struct ICoreWebView2NewWindowRequestedEventHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NewWindowRequestedEventArgs* args) = 0;
};

inline constexpr GUID IID_ICoreWebView2PermissionRequestedEventArgs = {
    0x973ae2ef, 0xff18, 0x4894, {0x8f, 0xb2, 0x3c, 0x75, 0x8f, 0x04, 0x68, 0x10}};
struct ICoreWebView2PermissionRequestedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_PermissionKind(PermissionKind* kind) = 0;
    CORVANA_WEBVIEW2_UNUSED(get_IsUserInitiated);
    CORVANA_WEBVIEW2_UNUSED(get_State);
    // Takes one of the PERMISSION_STATE_ values. If Invoke returns without setting it, the
    // runtime's default handling applies.
    virtual HRESULT STDMETHODCALLTYPE put_State(PermissionState state) = 0;
};
inline constexpr GUID IID_ICoreWebView2PermissionRequestedEventHandler = {
    0x15e1c6a3, 0xc72a, 0x4df3, {0x91, 0xd7, 0xd0, 0x97, 0xfb, 0xec, 0x6b, 0xfd}};
struct ICoreWebView2PermissionRequestedEventHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2PermissionRequestedEventArgs* args) = 0;
};

inline constexpr GUID IID_ICoreWebView2WebMessageReceivedEventArgs = {
    0x0f99a40c, 0xe962, 0x4207, {0x9e, 0x92, 0xe3, 0xd5, 0x42, 0xef, 0xf8, 0x49}};
struct ICoreWebView2WebMessageReceivedEventArgs : IUnknown {
    // Gives the URI of the document that posted the message, which lets a handler decide whether
    // to act on the text before reading it.
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) = 0;
    CORVANA_WEBVIEW2_UNUSED(get_WebMessageAsJson);
    // Fails when the page posted something other than a string, such as an object, so the result
    // must be checked before message is read.
    virtual HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* message) = 0;
};
inline constexpr GUID IID_ICoreWebView2WebMessageReceivedEventHandler = {
    0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2}};
struct ICoreWebView2WebMessageReceivedEventHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) = 0;
};

inline constexpr GUID IID_ICoreWebView2WebResourceRequest = {
    0x97055cd4, 0x512c, 0x4264, {0x8b, 0x5f, 0xe3, 0xf4, 0x46, 0xce, 0xa6, 0xa5}};
struct ICoreWebView2WebResourceRequest : IUnknown {
    // The requested address, for matching against what the host serves. Free it as with the other
    // string outputs.
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    CORVANA_WEBVIEW2_UNUSED(put_Uri);
    virtual HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) = 0;
};
// Made by the environment and handed back to the runtime: no method is called.
inline constexpr GUID IID_ICoreWebView2WebResourceResponse = {
    0xaafcc94f, 0xfa27, 0x48fd, {0x97, 0xdf, 0x83, 0x0e, 0xf7, 0x5a, 0xae, 0xc9}};
// With no methods of its own, the type still lets the compiler tell a response from other COM
// pointers, and AddRef and Release remain available through IUnknown.
struct ICoreWebView2WebResourceResponse : IUnknown {};
inline constexpr GUID IID_ICoreWebView2WebResourceRequestedEventArgs = {
    0x453e667f, 0x12c7, 0x49d4, {0xbe, 0x6d, 0xdd, 0xbe, 0x79, 0x56, 0xf5, 0x7a}};
struct ICoreWebView2WebResourceRequestedEventArgs : IUnknown {
    // Returns a counted reference, so the request must be released once its URI and method have
    // been read.
    virtual HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) = 0;
    CORVANA_WEBVIEW2_UNUSED(get_Response);
    // Setting a response makes the runtime use it in place of a network load. If none is set, the
    // request continues as usual.
    virtual HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) = 0;
};
inline constexpr GUID IID_ICoreWebView2WebResourceRequestedEventHandler = {
    0xab00b74c, 0x15f1, 0x4646, {0x80, 0xe8, 0xe7, 0x63, 0x41, 0xd2, 0x5d, 0x71}};
struct ICoreWebView2WebResourceRequestedEventHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2WebResourceRequestedEventArgs* args) = 0;
};

inline constexpr GUID IID_ICoreWebView2DownloadStartingEventArgs = {
    0xe99bbe21, 0x43e9, 0x4544, {0xa7, 0x32, 0x28, 0x27, 0x64, 0xea, 0xfa, 0x60}};
// put_Handled is slot 9, after IUnknown's 3 and six methods of its own. The placeholders between
// the path methods and the flag therefore matter as much as the real signatures.
struct ICoreWebView2DownloadStartingEventArgs : IUnknown {
    CORVANA_WEBVIEW2_UNUSED(get_DownloadOperation);
    CORVANA_WEBVIEW2_UNUSED(get_Cancel);
    CORVANA_WEBVIEW2_UNUSED(put_Cancel);
    virtual HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* path) = 0;
    // Replaces the full path, file name included, that get_ResultFilePath reports. Set it before
    // Invoke returns so that the download is written to the new place.
    virtual HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR path) = 0;
    CORVANA_WEBVIEW2_UNUSED(get_Handled);
    // TRUE hides the runtime's own download display, but the download still runs. It does not
    // cancel anything.
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
};
inline constexpr GUID IID_ICoreWebView2DownloadStartingEventHandler = {
    0xefedc989, 0xc396, 0x41ca, {0x83, 0xf7, 0x07, 0xf8, 0x45, 0xa5, 0x57, 0x24}};
struct ICoreWebView2DownloadStartingEventHandler : IUnknown {
    // Reached only through ICoreWebView2_4's registration, yet sender is typed as the base
    // interface, so later-version methods need a QueryInterface from it.
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2DownloadStartingEventArgs* args) = 0;
};

#undef CORVANA_WEBVIEW2_UNUSED

}  // namespace corvana::host::webview2
