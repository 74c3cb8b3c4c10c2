#pragma once
// The effect with which a screen brings into view what the user waits for (a
// new report, the first results of a run, a run's failure), declared as a
// message (output/message_fields.h).
#include <string>

#include "output/message_fields.h"

namespace corvana {

// How long after the action the shell scrolls: time for the new snapshot to
// be drawn first.
inline constexpr int SCROLL_DELAY_MS = 80;

// After `delayMs`, scroll smoothly until the element is in view; nothing when
// it is not there by then.
struct ScrollIntoView {
    int delayMs = SCROLL_DELAY_MS;
    std::string elementId;
};
CORVANA_MESSAGE(ScrollIntoView, delayMs, elementId)

}  // namespace corvana
