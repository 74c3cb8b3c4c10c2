// The update facility on the wire on Windows, with WinHTTP: the same check and
// download as update/update_http.cpp's on Linux (update_http.h), with the
// system's proxy settings and certificate store.
#include <winsock2.h>
#include <windows.h>
#include <winhttp.h>

#include <exception>
#include <memory>
#include <vector>

#include "update/release_file.h"
#include "update/release_size.h"
#include "update/update_error.h"
#include "update/update_http.h"

namespace fs = std::filesystem;

namespace corvana::update {
namespace {

constexpr DWORD LONGEST_REDIRECT_CHAIN = 5;

std::wstring wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
    return out;
}

struct InternetClose {
    void operator()(void* handle) const { WinHttpCloseHandle(handle); }
};
using Internet = std::unique_ptr<void, InternetClose>;

// What WinHTTP said, in words and with its number.
std::string reason(DWORD error) {
    switch (error) {
        case ERROR_WINHTTP_TIMEOUT: return "the time ran out (12002)";
        case ERROR_WINHTTP_CANNOT_CONNECT: return "the connection was refused (12029)";
        case ERROR_WINHTTP_NAME_NOT_RESOLVED: return "the server's name is unknown (12007)";
        case ERROR_WINHTTP_CONNECTION_ERROR: return "the connection broke (12030)";
        case ERROR_WINHTTP_REDIRECT_FAILED: return "a redirect led elsewhere than http or https (12156)";
        case ERROR_WINHTTP_UNRECOGNIZED_SCHEME: return "only http and https are used (12006)";
        default: return "WinHTTP error " + std::to_string(error);
    }
}

// Whether WinHTTP's error is a time-out: ERROR_WINHTTP_TIMEOUT, or the
// socket's own WSAETIMEDOUT, which wine's WinHTTP gives for a read that waited too long.
bool timedOut(DWORD error) { return error == ERROR_WINHTTP_TIMEOUT || error == WSAETIMEDOUT; }

// One GET with the settings both requests share: the user agent, one Accept
// header, http and https only (WinHTTP speaks nothing else), at most
// LONGEST_REDIRECT_CHAIN redirects, each of the four time-outs `limit`.
struct Request {
    Internet session, connection, request;

    Request(const std::string& url, std::string_view currentVersion, const wchar_t* accept,
            std::chrono::milliseconds limit) {
        const std::wstring address = wide(url);
        URL_COMPONENTS parts{};
        parts.dwStructSize = sizeof parts;
        parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = static_cast<DWORD>(-1);
        if (!WinHttpCrackUrl(address.c_str(), 0, 0, &parts) ||
            (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)) {
            throw UpdateError("not an http or https address: " + url);
        }
        const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
        const std::wstring path = std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) +
                                  std::wstring(parts.lpszExtraInfo, parts.dwExtraInfoLength);
        const std::wstring agent = L"corvana-desktop-updater/" + wide(currentVersion);
        session.reset(WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                  WINHTTP_NO_PROXY_BYPASS, 0));
        // Systems before Windows 8.1 know only the configured proxy.
        if (!session) {
            session.reset(WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                      WINHTTP_NO_PROXY_BYPASS, 0));
        }
        if (!session) throw UpdateError("cannot set up an HTTP transfer: " + reason(GetLastError()));
        const int ms = static_cast<int>(std::min<long long>(limit.count(), 0x7FFFFFFF));
        WinHttpSetTimeouts(session.get(), ms, ms, ms, ms);
        connection.reset(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
        if (!connection) throw UpdateError("cannot reach " + url + ": " + reason(GetLastError()));
        request.reset(WinHttpOpenRequest(connection.get(), L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                         WINHTTP_DEFAULT_ACCEPT_TYPES,
                                         parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0));
        if (!request) throw UpdateError("cannot reach " + url + ": " + reason(GetLastError()));
        DWORD redirects = LONGEST_REDIRECT_CHAIN;
        WinHttpSetOption(request.get(), WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &redirects, sizeof redirects);
        // An https address never redirects to plain http.
        DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
        WinHttpSetOption(request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
        const std::wstring headers = std::wstring(L"Accept: ") + accept;
        if (!WinHttpSendRequest(request.get(), headers.c_str(), static_cast<DWORD>(-1), WINHTTP_NO_REQUEST_DATA, 0, 0,
                                0) ||
            !WinHttpReceiveResponse(request.get(), nullptr)) {
            const DWORD error = GetLastError();
            if (timedOut(error)) throw TimedOut();
            throw UpdateError("cannot reach " + url + ": " + reason(error));
        }
    }

    struct TimedOut {};

    int status() const {
        DWORD code = 0, size = sizeof code;
        WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                            WINHTTP_HEADER_NAME_BY_INDEX, &code, &size, WINHTTP_NO_HEADER_INDEX);
        return static_cast<int>(code);
    }

    std::optional<long long> contentLength() const {
        wchar_t text[32] = {};
        DWORD size = sizeof text;
        if (!WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, text, &size,
                                 WINHTTP_NO_HEADER_INDEX)) {
            return std::nullopt;
        }
        try {
            return std::stoll(text);
        } catch (...) {
            return std::nullopt;
        }
    }

    // The next bytes of the body into `buffer`; 0 at its end. Throws TimedOut
    // when nothing came within the receive time-out.
    std::size_t read(char* buffer, std::size_t size, const std::string& url) {
        DWORD n = 0;
        if (!WinHttpReadData(request.get(), buffer, static_cast<DWORD>(size), &n)) {
            const DWORD error = GetLastError();
            if (timedOut(error)) throw TimedOut();
            throw UpdateError("cannot download " + url + ": " + reason(error));
        }
        return n;
    }
};

bool successful(int status) { return status >= 200 && status <= 299; }

std::string stalledMessage(std::chrono::seconds stallLimit) {
    return "the download stalled: nothing arrived for " + std::to_string(stallLimit.count()) + " s";
}

std::string tooLargeMessage(std::uint64_t largestBytes) {
    return "the release is larger than the largest download, " + std::to_string(largestBytes) + " bytes";
}

}  // namespace

const std::uint64_t LARGEST_DOWNLOAD_BYTES = CORVANA_UPDATE_MAX_DOWNLOAD_BYTES;

std::optional<AvailableUpdate> checkForUpdate(const std::string& endpoint, std::string_view currentVersion,
                                              std::chrono::milliseconds timeout, const PlatformTarget& platform) {
    // WinHTTP bounds each step (resolve, connect, send, each receive) by the
    // time left, not the whole: the check counts the whole itself.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const auto timedOut = [&] {
        return UpdateError("the update endpoint " + endpoint + " did not answer within " +
                           std::to_string(timeout.count()) + " ms");
    };
    try {
        Request request(endpoint, currentVersion, L"application/json", timeout);
        std::string body;
        std::vector<char> chunk(64 * 1024);
        for (;;) {
            const std::size_t n = request.read(chunk.data(), chunk.size(), endpoint);
            if (n == 0) break;
            if (body.size() + n > LARGEST_MANIFEST_BYTES) {
                throw UpdateError("the update endpoint's answer is larger than " +
                                  std::to_string(LARGEST_MANIFEST_BYTES) + " bytes");
            }
            body.append(chunk.data(), n);
            if (std::chrono::steady_clock::now() > deadline) throw timedOut();
        }
        return updateFromResponse(request.status(), body, currentVersion, platform);
    } catch (const Request::TimedOut&) {
        throw timedOut();
    }
}

DownloadFolder downloadRelease(const std::string& url, std::string_view currentVersion, const DownloadEvents& events,
                               std::chrono::seconds stallLimit, std::uint64_t largestBytes, const fs::path& tempParent) {
    DownloadFolder release(tempParent);  // removed again by any exception below
    // No limit on the whole time: a slow line may take long. A transfer with
    // no byte for `stallLimit` fails, whether it waits for the connection,
    // the answer or the next byte of the body.
    try {
        Request request(url, currentVersion, L"application/octet-stream", stallLimit);
        const int status = request.status();
        if (!successful(status)) {
            throw UpdateError("the download answered with status " + std::to_string(status) + " (" + url + ")");
        }
        const std::optional<long long> length = request.contentLength();
        // A Content-Length above the limit fails the transfer before its body.
        if (length && static_cast<std::uint64_t>(*length) > largestBytes) {
            throw UpdateError(tooLargeMessage(largestBytes) + " (" + url + ")");
        }
        // A release the disk cannot hold is refused before its first byte.
        if (length) {
            std::error_code error;
            const fs::space_info space = fs::space(release.folder(), error);
            if (error) throw UpdateError("cannot find the free space of " + release.folder().string());
            requireRoom(release.folder().string(), downloadRoomNeeded(static_cast<std::uint64_t>(*length)),
                        space.available);
        }
        events({DownloadEvent::Kind::started, length});
        std::vector<char> chunk(256 * 1024);
        std::uint64_t received = 0;
        for (;;) {
            const std::size_t n = request.read(chunk.data(), chunk.size(), url);
            if (n == 0) break;
            // Stopped at the chunk that passes the limit, which is not written.
            if (n > largestBytes - received) throw UpdateError(tooLargeMessage(largestBytes) + " (" + url + ")");
            received += n;
            writeRelease(release.fd(), chunk.data(), n);
            events({DownloadEvent::Kind::progress, static_cast<long long>(n)});
        }
    } catch (const Request::TimedOut&) {
        throw UpdateError(stalledMessage(stallLimit) + " (" + url + ")");
    }
    syncRelease(release.fd());
    events({DownloadEvent::Kind::finished, std::nullopt});
    return release;
}

}  // namespace corvana::update
