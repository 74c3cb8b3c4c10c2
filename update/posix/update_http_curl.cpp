#include "update/update_http.h"

#include <curl/curl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>

#include "update/release_size.h"
#include "update/update_error.h"

namespace fs = std::filesystem;

namespace corvana::update {
namespace {

// "corvana-desktop-updater/<version>": the facility names itself to the server.
std::string updaterUserAgent(std::string_view currentVersion) {
    return "corvana-desktop-updater/" + std::string(currentVersion);
}

constexpr long LONGEST_REDIRECT_CHAIN = 5;

struct EasyFree {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// A transfer with the settings both requests share: the user agent, one
// Accept header, http and https only (redirects too), no signals.
struct Transfer {
    std::unique_ptr<CURL, EasyFree> curl;
    std::unique_ptr<curl_slist, ListFree> headers;
    char error[CURL_ERROR_SIZE] = {};

    Transfer(const std::string& url, std::string_view currentVersion, const char* accept) {
        static std::once_flag initialised;
        std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        curl.reset(curl_easy_init());
        if (!curl) throw UpdateError("cannot set up an HTTP transfer");
        headers.reset(curl_slist_append(nullptr, (std::string("Accept: ") + accept).c_str()));
        CURL* c = curl.get();
        curl_easy_setopt(c, CURLOPT_URL, url.c_str());
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt(c, CURLOPT_USERAGENT, updaterUserAgent(currentVersion).c_str());
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(c, CURLOPT_MAXREDIRS, LONGEST_REDIRECT_CHAIN);
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    }

    long status() const {
        long code = 0;
        curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &code);
        return code;
    }

    std::string reason(CURLcode result) const { return error[0] ? error : curl_easy_strerror(result); }
};

bool successful(long status) { return status >= 200 && status <= 299; }

// ---- the check ------------------------------------------------------------------

struct Answer {
    std::string body;
    bool tooLarge = false;
};

std::size_t collectAnswer(char* data, std::size_t, std::size_t size, void* target) {
    auto* answer = static_cast<Answer*>(target);
    if (answer->body.size() + size > LARGEST_MANIFEST_BYTES) {
        answer->tooLarge = true;
        return 0;  // stops the transfer
    }
    answer->body.append(data, size);
    return size;
}

// ---- the download -----------------------------------------------------------------

using Clock = std::chrono::steady_clock;

std::string stalledMessage(std::chrono::seconds stallLimit) {
    return "the download stalled: nothing arrived for " + std::to_string(stallLimit.count()) + " s";
}

std::string tooLargeMessage(std::uint64_t largestBytes) {
    return "the release is larger than the largest download, " + std::to_string(largestBytes) + " bytes";
}

struct Receiving {
    Transfer& transfer;
    int fd;
    fs::path folder;  // where the file is, for its disk's free space
    const DownloadEvents& events;
    std::chrono::seconds stallLimit;
    std::uint64_t largestBytes;
    std::uint64_t received = 0;
    Clock::time_point lastByte = Clock::now();
    bool started = false;
    std::string failure;            // why the transfer was stopped from here
    std::exception_ptr eventError;  // an exception out of `events`
};

curl_off_t announcedLength(Receiving& r) {
    curl_off_t length = -1;
    curl_easy_getinfo(r.transfer.curl.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    return length;
}

// A download whose length the server gives must fit on the download folder's
// disk before its first byte is written; one without is stopped by its first
// write that finds the disk full.
void requireRoomForDownload(Receiving& r) {
    const curl_off_t length = announcedLength(r);
    if (length < 0) return;
    std::error_code error;
    const fs::space_info space = fs::space(r.folder, error);
    if (error) throw UpdateError("cannot find the free space of " + r.folder.string() + ": " + error.message());
    requireRoom(r.folder.string(), downloadRoomNeeded(static_cast<std::uint64_t>(length)), space.available);
}

void emitStarted(Receiving& r) {
    const curl_off_t length = announcedLength(r);
    r.started = true;
    r.events({DownloadEvent::Kind::started, length >= 0 ? std::optional<long long>(length) : std::nullopt});
}

std::size_t receiveChunk(char* data, std::size_t, std::size_t size, void* target) {
    auto& r = *static_cast<Receiving*>(target);
    r.lastByte = Clock::now();
    try {
        if (!r.started) {
            const long status = r.transfer.status();
            if (!successful(status)) {
                r.failure = "the download answered with status " + std::to_string(status);
                return 0;
            }
            try {
                requireRoomForDownload(r);
            } catch (const UpdateError& e) {
                r.failure = e.what();
                return 0;
            }
            emitStarted(r);
        }
        // Stopped at the chunk that passes the limit, which is not written.
        if (size > r.largestBytes - r.received) {
            r.failure = tooLargeMessage(r.largestBytes);
            return 0;
        }
        r.received += size;
        for (std::size_t written = 0; written < size;) {
            const ssize_t n = ::write(r.fd, data + written, size - written);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                r.failure = std::string("cannot write the download: ") + std::strerror(errno);
                return 0;
            }
            written += static_cast<std::size_t>(n);
        }
        r.events({DownloadEvent::Kind::progress, static_cast<long long>(size)});
    } catch (...) {
        r.eventError = std::current_exception();
        return 0;
    }
    return size;
}

// Called by libcurl about once a second and whenever data moves: a transfer
// with no byte for the stall limit is stopped, however slowly the bytes
// before came. (libcurl's own low-speed check is an average speed over its
// time, which fails a line that is slow but never silent that long.)
int watchForStall(void* target, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& r = *static_cast<Receiving*>(target);
    if (Clock::now() - r.lastByte < r.stallLimit) return 0;
    r.failure = stalledMessage(r.stallLimit);
    return 1;
}

}  // namespace

const std::uint64_t LARGEST_DOWNLOAD_BYTES = CORVANA_UPDATE_MAX_DOWNLOAD_BYTES;

std::optional<AvailableUpdate> checkForUpdate(const std::string& endpoint, std::string_view currentVersion,
                                              std::chrono::milliseconds timeout, const PlatformTarget& platform) {
    Transfer transfer(endpoint, currentVersion, "application/json");
    Answer answer;
    CURL* c = transfer.curl.get();
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collectAnswer);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer);
    const CURLcode result = curl_easy_perform(c);
    if (answer.tooLarge) {
        throw UpdateError("the update endpoint's answer is larger than " + std::to_string(LARGEST_MANIFEST_BYTES) +
                          " bytes");
    }
    if (result == CURLE_OPERATION_TIMEDOUT) {
        throw UpdateError("the update endpoint " + endpoint + " did not answer within " +
                          std::to_string(timeout.count()) + " ms");
    }
    if (result != CURLE_OK) throw UpdateError("cannot reach the update endpoint " + endpoint + ": " + transfer.reason(result));
    return updateFromResponse(static_cast<int>(transfer.status()), answer.body, currentVersion, platform);
}

DownloadFolder downloadRelease(const std::string& url, std::string_view currentVersion, const DownloadEvents& events,
                               std::chrono::seconds stallLimit, std::uint64_t largestBytes, const fs::path& tempParent) {
    DownloadFolder release(tempParent);  // removed again by any exception below
    Transfer transfer(url, currentVersion, "application/octet-stream");
    Receiving receiving{transfer, release.fd(), release.folder(), events, stallLimit, largestBytes,
                        0,        Clock::now(), false,            {},     {}};
    CURL* c = transfer.curl.get();
    // No limit on the whole time: a slow line may take long. A transfer
    // with no byte for `stallLimit` fails (watchForStall), whether it waits
    // for the connection, the answer or the next byte of the body.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(stallLimit.count()));
    // A Content-Length above the limit fails the transfer before its body.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(largestBytes));
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, watchForStall);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &receiving);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, receiveChunk);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &receiving);
    const CURLcode result = curl_easy_perform(c);
    if (receiving.eventError) std::rethrow_exception(receiving.eventError);
    if (!receiving.failure.empty()) throw UpdateError(receiving.failure + " (" + url + ")");
    if (result == CURLE_FILESIZE_EXCEEDED) throw UpdateError(tooLargeMessage(largestBytes) + " (" + url + ")");
    if (result == CURLE_OPERATION_TIMEDOUT) throw UpdateError(stalledMessage(stallLimit) + " (" + url + ")");
    if (result != CURLE_OK) throw UpdateError("cannot download " + url + ": " + transfer.reason(result));
    const long status = transfer.status();
    if (!successful(status)) {
        throw UpdateError("the download answered with status " + std::to_string(status) + " (" + url + ")");
    }
    if (!receiving.started) emitStarted(receiving);  // an empty file
    if (::fsync(release.fd()) != 0) {
        throw UpdateError("cannot flush " + release.file().string() + ": " + std::strerror(errno));
    }
    events({DownloadEvent::Kind::finished, std::nullopt});
    return release;
}

}  // namespace corvana::update
