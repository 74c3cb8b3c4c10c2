#pragma once
// The WebAssembly session of a screen model, the one shape the page meets on
// every screen: `dispatch(actionJson)` and `snapshot()` give the page's update
// as JSON text (made by the screen's `Updates`: WorkbenchPageUpdates,
// OpinionPageUpdates, UpdatePanelPageUpdates), and on a screen that takes
// files `lendBuffer(size)` and `lentBytes(handle)` let the page write a picked
// file's bytes straight into the module's memory; the action that finishes
// the load (a FileLoad) names the buffer, which is parsed where it lies.
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "output/message_json.h"
#include "screen/file_load.h"
#include "wasm/wasm_boundary.h"

namespace corvana::wasm {

template <class Model, class Updates>
class ScreenSession {
public:
    // `support` is what the model leans on and must outlive it (the
    // workbench's collator); it is kept until the model is gone.
    explicit ScreenSession(std::unique_ptr<Model> model = std::make_unique<Model>(),
                           std::shared_ptr<const void> support = nullptr)
        : support_(std::move(support)), model_(std::move(model)) {}

    // The page's update after the action. A malformed action, or one naming
    // a buffer that was not lent, raises a TypeError.
    val dispatch(const std::string& actionJson) {
        typename Model::Action action;
        try {
            action = messageFromJsonText<typename Model::Action>(actionJson, "action");
        } catch (const BadMessageJson& e) {
            throwTypeError(e.what());
        }
        std::visit(
            [this](auto& a) {
                if constexpr (std::is_base_of_v<FileLoad, std::decay_t<decltype(a)>>) takeLentBytes(a);
            },
            action);
        typename Model::Result result = model_->dispatch(std::move(action));
        if (!result.unexpectedFailure.empty()) logUnexpectedFailure(result.unexpectedFailure);
        return jsString(updates_.after(*model_, std::move(result)));
    }

    // The whole screen, no effects, for the page's start.
    val snapshot() { return jsString(updates_.whole(*model_)); }

    // Sets aside `byteLength` bytes for a file the page is about to read;
    // returns the handle that lentBytes and the load's `buffer` name it by.
    double lendBuffer(double byteLength) { return lent_.lend(byteLength); }

    // A Uint8Array over a lent buffer in the module's memory. Valid until the
    // next call into the module, which may move the memory.
    val lentBytes(double handle) { return lent_.bytes(handle); }

private:
    // The bytes of the buffer a load names are parsed where the page wrote
    // them, on the one road every file takes; the table keeps the buffer.
    void takeLentBytes(FileLoad& load) {
        if (load.buffer == 0) return;
        TextBuffer bytes = lent_.take(load.buffer, "action.buffer: no buffer was lent under that handle");
        if (!load.readFailed) load.preRead = parseFileBytes(std::move(bytes), load.fileName);
    }

    std::shared_ptr<const void> support_;
    std::unique_ptr<Model> model_;
    Updates updates_;
    LentBuffers lent_;
};

}  // namespace corvana::wasm
