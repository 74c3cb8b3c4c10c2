/*
 * Runs the update check and the release download against a ScriptedHttpServer that gives a
 * prepared answer for a path, then compares the decision, the events, the saved bytes and the
 * requests with what that answer calls for. The cases stand in tables. Where a running index
 * builds the path, a row's position decides its address, and some expected texts and redirect
 * targets rely on that. Refusal messages are compared by their start, or as a whole where the size
 * limit is tested. The download tests share a fixture with a private temporary folder, under which
 * downloads create their own, so a folder left behind can be seen.
 */
#include "update/update_http.h"

#include <gtest/gtest.h>
#include <sys/stat.h>


#include "test_support/read_file.h"
#include "test_support/scripted_http_server.h"
#include "test_support/small_disk.h"
#include "update/archive_install.h"
#include "update/update_error.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using corvana::test_support::SmallDisk;

namespace corvana::update {
namespace {

// The entry stands under the first key sought for LINUX_X86_64. The check only reads the manifest,
// so nothing is fetched from the address in it, and the signature only has to be a text. The line
// break inside the literal is part of the body that expectDecision compares.
const std::string NEWER_MANIFEST = R"({"version":"1.2.0","notes":"Faster reports","pub_date":"2026-12-01T08:00:00Z",
  "platforms":{"linux-x86_64-tar":{"url":"http://127.0.0.1:1/r.tar.gz","signature":"c2ln"}}})";

// Uses the top-level form and has no notes or date. It serves only the rows that expect no update,
// because expectDecision would look for the notes, date and text of NEWER_MANIFEST in an update.
std::string manifestOf(const std::string& version) {
    return R"({"version":")" + version + R"(","url":"http://127.0.0.1:1/r.tar.gz","signature":"c2ln"})";
}

// Checks `endpoint` as 1.1.0 with a 300 ms time-out: the update found
// (`version`), none, or a refusal starting with `error`.
void expectDecision(const std::string& endpoint, const std::string& name, const std::optional<std::string>& version,
                    const std::string& error) {
    // An empty `error` means that the check must return. Coming back when a refusal was expected
    // fails in the try block, and a refusal when none was expected fails in the catch block.
    try {
        const auto update = checkForUpdate(endpoint, "1.1.0", 300ms, LINUX_X86_64);
        EXPECT_TRUE(error.empty()) << name << ": no refusal";
        // ASSERT leaves this function before `*version` is read from an empty optional. It ends
        // only this call, so the caller's loop goes on with its next row.
        ASSERT_EQ(update.has_value(), version.has_value()) << name;
        if (update) {
            EXPECT_EQ(update->version, *version);
            EXPECT_EQ(update->currentVersion, "1.1.0");
            EXPECT_EQ(update->date, "2026-12-01T08:00:00Z");
            EXPECT_EQ(update->notes, "Faster reports");
            // The manifest has to come back byte for byte, so an answer parsed and written out
            // again would fail here.
            EXPECT_EQ(update->manifest, NEWER_MANIFEST);
        }
    } catch (const UpdateError& e) {
        EXPECT_FALSE(error.empty()) << name << ": " << e.what();
        // Compares only as many characters as `error` has, because some messages go on with the
        // parser's or the network's own text.
        EXPECT_EQ(std::string(e.what()).substr(0, error.size()), error) << name;
    }
}

TEST(UpdateCheck, DecidesFromTheEndpointsAnswer) {
    ScriptedHttpServer server;
    // A row's position is its path: the tenth row is served at /c/9, which its expected message
    // names, and the redirections below lead to /c/3 and /c/4, the two rows with a newer version.
    // A row inserted before these shifts them all. The last row answers after 2000 ms, well past
    // the 300 ms that expectDecision allows.
    const struct {
        std::string name;
        ScriptedAnswer answer;
        std::optional<std::string> version;  // the update found; nothing: none
        std::string error;                   // the start of the refusal, when it fails
    } cases[] = {
        {"204", {204, ""}, std::nullopt, ""},
        {"same version", {200, manifestOf("1.1.0")}, std::nullopt, ""},
        {"lower version", {200, manifestOf("1.0.9")}, std::nullopt, ""},
        {"newer version", {200, NEWER_MANIFEST}, "1.2.0", ""},
        {"newer, chunked", {200, NEWER_MANIFEST, false}, "1.2.0", ""},
        {"500", {500, "oops"}, std::nullopt, "update endpoint did not respond with a successful status code"},
        {"404", {404, ""}, std::nullopt, "update endpoint did not respond with a successful status code"},
        {"not a manifest", {200, "<html>"}, std::nullopt, "failed to deserialize update response: "},
        {"too large", {200, std::string(LARGEST_MANIFEST_BYTES + 1, ' ')}, std::nullopt,
         "the update endpoint's answer is larger than 1048576 bytes"},
        {"answers after the time-out", {200, NEWER_MANIFEST, true, 2000ms}, std::nullopt,
         "the update endpoint " + server.url("/c/9") + " did not answer within 300 ms"},
    };
    // The index runs on through both loops, so the first redirection is served at /r/10.
    int index = 0;
    for (const auto& c : cases) {
        const std::string path = "/c/" + std::to_string(index++);
        server.answer(path, c.answer);
        expectDecision(server.url(path), c.name, c.version, c.error);
    }
    // Redirections are followed within http and https only.
    const struct {
        std::string name;
        std::string location;
        std::optional<std::string> version;
        std::string error;
    } redirections[] = {
        {"to a path of the same server", "/c/3", "1.2.0", ""},
        {"to another http address", server.url("/c/4"), "1.2.0", ""},
        {"to a file", "file:///etc/hostname", std::nullopt, "cannot reach the update endpoint "},
        {"to ftp", "ftp://127.0.0.1/latest.json", std::nullopt, "cannot reach the update endpoint "},
    };
    for (const auto& r : redirections) {
        const std::string path = "/r/" + std::to_string(index++);
        // The 302 has an empty body; the location alone leads on. For the two http targets the
        // check must give the decision of the answer found there.
        ScriptedAnswer moved{302, ""};
        moved.location = r.location;
        server.answer(path, moved);
        expectDecision(server.url(path), r.name, r.version, r.error);
    }
    // Includes the requests made after a redirect, so the method and both headers have to survive
    // being sent on. A missing header fails too, since at() throws.
    const auto requests = server.requests();
    ASSERT_FALSE(requests.empty());
    for (const auto& request : requests) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.headers.at("accept"), "application/json");
        EXPECT_EQ(request.headers.at("user-agent"), "corvana-desktop-updater/1.1.0");
    }
}

TEST(UpdateCheck, AnUnreachableServerOrAnotherSchemeFails) {
    // Holds the whole base address of the server, not just a number, so that a path can be
    // appended after the server is gone. The inner block ends the server's life before the first
    // check runs.
    std::string port;
    {
        ScriptedHttpServer gone;  // a port that was free a moment ago and is closed now
        port = gone.baseUrl();
    }
    for (const std::string& endpoint : {port + "/desktop/latest.json", std::string("file:///etc/hostname"),
                                        std::string("ftp://127.0.0.1/latest.json")}) {
        // Here file and ftp are the endpoint itself, not the target of a redirect. Only the type
        // of the failure is checked.
        EXPECT_THROW(checkForUpdate(endpoint, "1.1.0", 1000ms, LINUX_X86_64), UpdateError) << endpoint;
    }
}

// ---- downloads ------------------------------------------------------------------

std::string sampleBytes(std::size_t size) {
    std::string bytes(size, '\0');
    // The cast keeps the low byte. The factor 31 alone would repeat every 256 bytes; adding i /
    // 257 shifts the pattern by one each 257 bytes. Byte 1 is 31, while byte 257 is 257 * 31 + 1 =
    // 7968, whose low byte is 32. Chunks written in the wrong order therefore show up when the
    // file is compared.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 31 + i / 257);
    return bytes;
}

// GoogleTest builds a new fixture for each test, so the requests recorded by `server_` are those
// of one test only. Passing `temp_` as the parent keeps the download folders apart from everything
// else on the machine.
class ReleaseDownload : public testing::Test {
protected:
    void SetUp() override { temp_ = makePrivateTempFolder(); }
    void TearDown() override { fs::remove_all(temp_); }
    // Tells something only once the DownloadFolder of a successful download has gone out of scope,
    // since the folder lives as long as that object.
    bool tempIsEmpty() const { return fs::is_empty(temp_); }

    fs::path temp_;
    ScriptedHttpServer server_;
};

TEST_F(ReleaseDownload, EventsComeInOrderAndAddUpToTheFile) {
    // The size is no multiple of either large piece size: 60 pieces of 5000 bytes leave one byte
    // over, and 36 pieces of 8192 leave 5089. The last piece is thus a short one.
    const std::string body = sampleBytes(300'001);
    const struct {
        std::string name;
        bool contentLength;
        std::size_t pieceBytes;
    } cases[] = {{"with Content-Length", true, 8 * 1024}, {"chunked", false, 5000}, {"one byte pieces at the end", true, 1}};
    for (const auto& c : cases) {
        // With pieces of one byte the body is cut to its first 700 bytes, so the server sends 700
        // pieces rather than 300,001. Later checks use answer.body, not `body`, for this reason.
        ScriptedAnswer answer{200, c.pieceBytes == 1 ? body.substr(0, 700) : body, c.contentLength};
        answer.pieceBytes = c.pieceBytes;
        server_.answer("/releases/r.tar.gz", answer);
        std::vector<DownloadEvent> events;
        // Lives until the end of the loop body, so its folder exists for the checks below and is
        // gone by the check after the loop.
        const DownloadFolder release =
            downloadRelease(server_.url("/releases/r.tar.gz"), "1.1.0",
                            [&](const DownloadEvent& e) { events.push_back(e); }, 5s, LARGEST_DOWNLOAD_BYTES, temp_);

        EXPECT_EQ(release.folder().parent_path(), temp_) << c.name;
        EXPECT_EQ(release.file(), release.folder() / DOWNLOADED_FILE_NAME) << c.name;
        EXPECT_EQ(fs::status(release.folder()).permissions(), fs::perms::owner_all) << c.name;
        EXPECT_EQ(test_support::readFile(release.file()), answer.body) << c.name;

        // Started, at least one Progress and Finished. ASSERT stops here because front() and
        // back() need a non-empty vector.
        ASSERT_GE(events.size(), 3u) << c.name;
        EXPECT_EQ(events.front().kind, DownloadEvent::Kind::started) << c.name;
        // Without a Content-Length the Started event carries no length, rather than zero.
        EXPECT_EQ(events.front().length, c.contentLength ? std::optional<long long>(answer.body.size()) : std::nullopt)
            << c.name;
        EXPECT_EQ(events.back().kind, DownloadEvent::Kind::finished) << c.name;
        long long downloaded = 0;
        long long lastPercent = 0;
        // Starts after the Started event and stops before the Finished one; everything between
        // must be Progress.
        for (std::size_t i = 1; i + 1 < events.size(); ++i) {
            ASSERT_EQ(events[i].kind, DownloadEvent::Kind::progress) << c.name << " event " << i;
            // The length of a Progress event is the size of that chunk, not a running total. A
            // missing length counts as 0 and fails here, before it is dereferenced.
            ASSERT_GT(events[i].length.value_or(0), 0) << c.name;
            downloaded += *events[i].length;
            if (events.front().length) {
                const long long total = *events.front().length;
                // Rounds to the nearest whole percent in integers by adding half the divisor. With
                // a total of 700, 3 bytes give (600 + 700) / 1400 = 0 and 4 bytes give (800 + 700)
                // / 1400 = 1. The full 700 bytes give 140700 / 1400 = 100.
                const long long percent = std::min<long long>(100, (downloaded * 200 + total) / (2 * total));
                EXPECT_LE(percent, 100);
                EXPECT_GE(percent, lastPercent);
                lastPercent = percent;
            }
        }
        EXPECT_EQ(downloaded, static_cast<long long>(answer.body.size())) << c.name;
        // Only a known total gives a percentage; in the chunked case `lastPercent` stays 0.
        if (c.contentLength) {
            EXPECT_EQ(lastPercent, 100) << c.name;
        }
    }
    EXPECT_TRUE(tempIsEmpty());  // each folder went with its release
    for (const auto& request : server_.requests()) {
        EXPECT_EQ(request.headers.at("accept"), "application/octet-stream");
        EXPECT_EQ(request.headers.at("user-agent"), "corvana-desktop-updater/1.1.0");
    }
}

TEST_F(ReleaseDownload, FailuresLeaveNoFolderBehind) {
    const std::string body = sampleBytes(50'000);
    // Announces 50,000 bytes and goes silent after 10,000, so the download has already begun to
    // write its file when it fails.
    ScriptedAnswer stalled{200, body};
    stalled.stallAfter = 10'000;
    // The third row's message contains the path /r/2, its own position in the table. The last row
    // holds its answer back for 5000 ms against a stall limit of 1 s: the limit also covers the
    // wait before the answer starts.
    const struct {
        std::string name;
        ScriptedAnswer answer;
        std::string error;
    } cases[] = {
        {"500", {500, "broken"}, "the download answered with status 500"},
        {"404", {404, ""}, "the download answered with status 404"},
        {"stalled after 10,000 bytes", stalled, "the download stalled: nothing arrived for 1 s (" + server_.url("/r/2") + ")"},
        {"no answer at all", {200, body, true, 5000ms}, "the download stalled: nothing arrived for 1 s"},
    };
    int index = 0;
    for (const auto& c : cases) {
        const std::string path = "/r/" + std::to_string(index++);
        server_.answer(path, c.answer);
        std::vector<DownloadEvent> events;
        try {
            downloadRelease(server_.url(path), "1.1.0", [&](const DownloadEvent& e) { events.push_back(e); }, 1s,
                            LARGEST_DOWNLOAD_BYTES, temp_);
            ADD_FAILURE() << c.name << ": no refusal";
        } catch (const UpdateError& e) {
            EXPECT_EQ(std::string(e.what()).substr(0, c.error.size()), c.error) << c.name << ": " << e.what();
        }
        // The folder must already be gone when the exception reaches the caller, who never
        // receives a DownloadFolder to clean up.
        EXPECT_TRUE(tempIsEmpty()) << c.name;
        // Events from before the failure may have been reported, but Finished must not be among
        // them, since a listener would take it for a complete file.
        for (const auto& event : events) EXPECT_NE(event.kind, DownloadEvent::Kind::finished) << c.name;
    }
}

// The stall rule is "no byte for the stall limit", however slowly they come.
TEST_F(ReleaseDownload, ASlowDownloadGoesOnWhileBytesComeAndStallsOnlyWhenNoneDoes) {
    // Four bytes sent singly have three gaps. At 1.5 s each that is 4.5 s in all, more than twice
    // the limit of 2 s, yet no single silence reaches it. At 3 s the first gap already does.
    const struct {
        std::string name;
        std::chrono::milliseconds gap;  // between bytes
        std::string error;              // "" for a download that succeeds
    } cases[] = {
        {"a byte every 1.5 s (well under a byte a second)", 1500ms, ""},
        {"a byte every 3 s", 3000ms, "the download stalled: nothing arrived for 2 s"},
    };
    int index = 0;
    for (const auto& c : cases) {
        ScriptedAnswer answer{200, "abcd"};
        answer.pieceBytes = 1;
        answer.pieceGap = c.gap;
        const std::string path = "/slow/" + std::to_string(index++);
        server_.answer(path, answer);
        try {
            const DownloadFolder release =
                downloadRelease(server_.url(path), "1.1.0", [](const DownloadEvent&) {}, 2s, LARGEST_DOWNLOAD_BYTES, temp_);
            EXPECT_EQ(c.error, "") << c.name << ": downloaded";
            EXPECT_EQ(test_support::readFile(release.file()), "abcd") << c.name;
        } catch (const UpdateError& e) {
            EXPECT_EQ(std::string(e.what()).substr(0, c.error.size()), c.error) << c.name << ": " << e.what();
        }
        EXPECT_TRUE(tempIsEmpty()) << c.name;
    }
}

// The download folder on a small disk: a release whose length is given is
// refused before its body when it would not leave the reserve free; one
// without a length fails at the write that finds the disk full.
TEST_F(ReleaseDownload, AReleaseWithoutRoomOnTheDownloadDiskIsRefused) {
    // The disk is mounted inside `temp_`. As a local of the test it is destroyed before TearDown
    // removes that folder.
    const SmallDisk disk(temp_ / "small", "20m");
    // Mounting needs rights that an ordinary user may lack, so the test is skipped then instead of
    // failing.
    if (!disk.mounted) GTEST_SKIP() << "cannot mount a small tmpfs here (" << disk.reason << "): run as root";
    const std::string fits = sampleBytes(1024 * 1024);
    // 8 MiB would fit on the empty 20 MiB disk by itself; the refusal comes from the room required
    // beyond the release. The 24 MiB below cannot fit at all. LARGEST_DOWNLOAD_BYTES has to be
    // above the disk's size for that row to meet a full disk before the size limit.
    const std::string large = sampleBytes(8 * 1024 * 1024);
    const std::string overflowing = sampleBytes(24 * 1024 * 1024);
    const struct {
        std::string name;
        ScriptedAnswer answer;
        std::string error;  // "" for a download that succeeds
    } cases[] = {
        {"1 MiB with its length", {200, fits}, ""},
        {"8 MiB with its length", {200, large}, "not enough free space on the disk of " + disk.folder.string()},
        {"24 MiB without a length", {200, overflowing, false}, "cannot write the download: No space left on device"},
    };
    int index = 0;
    for (const auto& c : cases) {
        const std::string path = "/room/" + std::to_string(index++);
        server_.answer(path, c.answer);
        long long received = 0;
        try {
            const DownloadFolder release = downloadRelease(
                server_.url(path), "1.1.0",
                [&](const DownloadEvent& e) {
                    if (e.kind == DownloadEvent::Kind::progress) received += e.length.value_or(0);
                },
                20s, LARGEST_DOWNLOAD_BYTES, disk.folder);
            EXPECT_EQ(c.error, "") << c.name << ": downloaded";
            EXPECT_EQ(fs::file_size(release.file()), c.answer.body.size()) << c.name;
        } catch (const UpdateError& e) {
            EXPECT_EQ(std::string(e.what()).substr(0, c.error.size()), c.error) << c.name << ": " << e.what();
            // Without a length, bytes have been received before the disk runs full, so only a row
            // with a length can demand that none were reported.
            if (c.answer.contentLength) {
                EXPECT_EQ(received, 0) << c.name << ": refused before its body";
            }
        }
        // Looks at disk.folder because it is the parent of these downloads, whereas tempIsEmpty
        // looks at `temp_`.
        EXPECT_TRUE(fs::is_empty(disk.folder)) << c.name;
    }
}

TEST_F(ReleaseDownload, AReleaseLargerThanTheLimitIsRefusedAsSoonAsItShows) {
    constexpr std::uint64_t LARGEST = 100'000;
    const std::string tooLarge = "the release is larger than the largest download, 100000 bytes";
    // Each answer stalls after the bytes it sends: a download that waited
    // for more, instead of stopping, would end as stalled.
    const auto answer = [](std::size_t size, bool contentLength, std::size_t sent) {
        ScriptedAnswer a{200, sampleBytes(size), contentLength};
        // When `sent` equals `size`, stallAfter is left alone and the body is sent to its end.
        if (sent < size) a.stallAfter = sent;
        return a;
    };
    // The first two rows send no body byte, so only the Content-Length can reveal their size. The
    // third sends 140,000 of its 1,000,000 bytes and then goes silent, so the refusal has to come
    // from counting. The last two show that the limit is inclusive: exactly 100,000 bytes are
    // accepted.
    const struct {
        std::string name;
        ScriptedAnswer answer;
        std::string error;  // "" for a download that succeeds
    } cases[] = {
        {"Content-Length over the limit", answer(LARGEST + 1, true, 0), tooLarge},
        {"Content-Length far over the limit", answer(10 * LARGEST, true, 0), tooLarge},
        {"no Content-Length, the bytes pass the limit", answer(10 * LARGEST, false, LARGEST + 40'000), tooLarge},
        {"no Content-Length, exactly the limit", answer(LARGEST, false, LARGEST), ""},
        {"Content-Length of exactly the limit", answer(LARGEST, true, LARGEST), ""},
    };
    int index = 0;
    for (const auto& c : cases) {
        const std::string path = "/big/" + std::to_string(index++);
        server_.answer(path, c.answer);
        long long received = 0;
        try {
            const DownloadFolder release = downloadRelease(
                server_.url(path), "1.1.0",
                [&](const DownloadEvent& e) {
                    if (e.kind == DownloadEvent::Kind::progress) received += e.length.value_or(0);
                },
                20s, LARGEST, temp_);
            EXPECT_EQ(c.error, "") << c.name << ": downloaded";
            EXPECT_EQ(test_support::readFile(release.file()), c.answer.body) << c.name;
        } catch (const UpdateError& e) {
            // Compares the whole message with the address at its end. A stall after the 20 s limit
            // would give another text and fail here.
            EXPECT_EQ(std::string(e.what()), c.error + " (" + server_.url(path) + ")") << c.name;
        }
        // The chunk that would pass the limit must be refused before its Progress event is
        // reported.
        EXPECT_LE(received, static_cast<long long>(LARGEST)) << c.name;
        if (c.answer.stallAfter == 0u) {
            EXPECT_EQ(received, 0) << c.name << ": refused before its body";
        }
        EXPECT_TRUE(tempIsEmpty()) << c.name;
    }
}

}  // namespace
}  // namespace corvana::update
