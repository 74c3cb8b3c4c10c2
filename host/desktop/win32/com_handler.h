#pragma once
// One small COM object for each handler the runtime calls back: IUnknown
// with a reference count, and Invoke calling a function.
#include <windows.h>

#include <atomic>
#include <functional>
#include <utility>

namespace corvana::host {

inline constexpr GUID IID_IUNKNOWN = {0x00000000, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

template <typename Interface, typename... Args>
class ComHandler final : public Interface {
public:
    ComHandler(const GUID& iid, std::function<HRESULT(Args...)> invoke) : iid_(iid), invoke_(std::move(invoke)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID wanted, void** object) override {
        if (!object) return E_POINTER;
        if (IsEqualGUID(wanted, IID_IUNKNOWN) || IsEqualGUID(wanted, iid_)) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return invoke_(args...); }

private:
    ~ComHandler() = default;
    GUID iid_;
    std::function<HRESULT(Args...)> invoke_;
    std::atomic<ULONG> references_{1};
};

// A new handler with one reference, which the caller hands over (or releases).
template <typename Interface, typename... Args, typename Function>
Interface* comHandler(const GUID& iid, Function invoke) {
    return new ComHandler<Interface, Args...>(iid, std::function<HRESULT(Args...)>(std::move(invoke)));
}

}  // namespace corvana::host
