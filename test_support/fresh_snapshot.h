#pragma once
// The snapshot a screen model shows held to the one a fresh model in the same
// state shows (screen/fresh_copy.h; workbench_test_access.h for the
// workbench), for the fuzzers: true when their JSON texts are equal, else
// both texts are printed on standard error, so that the difference is seen.
#include <cstdio>
#include <string>

#include "output/message_json.h"

namespace corvana::test_support {

template <class Snapshot>
bool sameAsFresh(const Snapshot& shown, const Snapshot& fresh) {
    const std::string got = messageToJsonText(shown);
    const std::string expected = messageToJsonText(fresh);
    if (got == expected) return true;
    std::fprintf(stderr, "shown:\n%s\nfresh:\n%s\n", got.c_str(), expected.c_str());
    return false;
}

}  // namespace corvana::test_support
