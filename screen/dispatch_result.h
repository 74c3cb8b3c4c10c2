#pragma once
// What a screen model's `dispatch` gives back. Every screen model
// (WorkbenchModel, OpinionModel, UpdatePanelModel) has the same shape:
//
//     using Action = <the variant of its actions>;
//     using Result = DispatchResult<<its snapshot>, <its effect>>;
//     Result dispatch(Action action);  // by value: a file's bytes move in
//     <its snapshot> snapshot() const;
//
// and its shells (the page through its WebAssembly session, the command line)
// show the snapshot, perform the effects and send each effect's outcome back
// as another action.
#include <string>
#include <vector>

namespace corvana {

template <class Snapshot, class Effect>
struct DispatchResult {
    Snapshot snapshot;
    std::vector<Effect> effects;
    // The cause of a failure that no rule foresees (running out of memory, a
    // fault of the program), met while the action ran: the screen shows only
    // its fixed message, and the shell writes this into its log where it has
    // one. Empty when there was none; never shown to the user.
    std::string unexpectedFailure;
};

}  // namespace corvana
