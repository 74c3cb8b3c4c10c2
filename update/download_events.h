#pragma once
// The events of a release's download, in order: Started once (with the total
// size when the server tells it), Progress once per chunk received, Finished
// once when the whole file is in.
#include <functional>
#include <optional>

namespace corvana::update {

struct DownloadEvent {
    enum class Kind { started, progress, finished } kind;
    // started: the Content-Length, when the server sends one; progress: the
    // bytes of this chunk; finished: none.
    std::optional<long long> length;
};

using DownloadEvents = std::function<void(const DownloadEvent&)>;

}  // namespace corvana::update
