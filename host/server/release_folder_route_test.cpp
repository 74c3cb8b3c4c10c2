/*
 * Checks over real loopback connections what /desktop/ paths answer: whole files, byte ranges,
 * refused paths and a server without a folder. Before each test the fixture builds a small release
 * tree in a scratch folder, with symbolic links leading inside and out, and removes it afterwards.
 * Tests that send requests start their server through serving(), which adds the route before the
 * server runs, then compare the status, headers and body received with what is expected. The last
 * test calls routeReleaseFolder directly, since its error comes before anything is served.
 */
#include "host/server/release_folder_route.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/resources/page_resources.h"
#include "host/server/page_server_test_support.h"
#include "intake/user_error.h"

namespace corvana::host {
namespace {

namespace fs = std::filesystem;

void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the next request reads it. An existing file is truncated first.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A release folder inside a scratch folder that also holds a secret beside
// it, which no request may reach.
class ReleaseFolderRoute : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folders; remove_all then clears what an earlier run with the same id may have left.
        scratch_ = fs::temp_directory_path() / ("corvana-desktop-" + std::to_string(getpid()));
        fs::remove_all(scratch_);
        dir_ = scratch_ / "desktop";
        writeFile(dir_ / "latest.json", MANIFEST);
        writeFile(dir_ / "releases" / "v1.1.0" / "corvana_1.1.0_x64-setup.exe", INSTALLER);
        writeFile(scratch_ / "secret.txt", "secret");
        // Three links for the check on canonical paths: out.json ends at a file outside the
        // folder, "up" at the folder's own parent, and current.json at a file inside, which stays
        // reachable.
        fs::create_symlink(scratch_ / "secret.txt", dir_ / "out.json");
        fs::create_directory_symlink(scratch_, dir_ / "up");
        fs::create_symlink(dir_ / "latest.json", dir_ / "releases" / "current.json");
    }
    // remove_all deletes symbolic links without following them, so the loop made by "up" is not
    // walked. The server, a local of the test body, has already stopped by now.
    void TearDown() override { fs::remove_all(scratch_); }

    RunningPageServer serving(const std::optional<std::string>& dir) {
        // The server is built directly in the caller's variable; it could not be moved, as its
        // thread holds `this`. Capturing `dir` by reference is enough because setUp runs inside
        // the constructor.
        return RunningPageServer(pageResources(), {}, [&](PageServer& server) { routeReleaseFolder(server, dir); });
    }

    static inline const std::string MANIFEST = R"({"version":"1.1.0"})";
    // Bytes of every value, a NUL among them, as an installer has.
    static inline const std::string INSTALLER = [] {
        std::string bytes;
        // 7 and 256 share no factor, so each run of 256 bytes holds every value once (0, 7, 14,
        // ...), and a part sent from an offset wrong by less than 256 cannot match. 70000 bytes
        // also exceed the 65536 that the client takes in one read.
        for (int i = 0; i < 70000; ++i) bytes += static_cast<char>(i * 7 % 256);
        return bytes;
    }();

    fs::path scratch_, dir_;
};

TEST_F(ReleaseFolderRoute, ServesTheFolderFilesWithTheirLengthAndType) {
    const RunningPageServer server = serving(dir_.string());
    struct Case {
        std::string target, body, mediaType;
    };
    // The query is cut off before the path is resolved, and %2d decodes to "-", so both spellings
    // name the same file. The media type comes from the name of the file a link ends at.
    for (const Case& c : std::vector<Case>{
             {"/desktop/latest.json", MANIFEST, "application/json"},
             {"/desktop/latest.json?t=1", MANIFEST, "application/json"},
             {"/desktop/releases/v1.1.0/corvana_1.1.0_x64-setup.exe", INSTALLER, "application/octet-stream"},
             {"/desktop/releases/v1.1.0/corvana_1.1.0_x64%2dsetup.exe", INSTALLER, "application/octet-stream"},
             {"/desktop/releases/current.json", MANIFEST, "application/json"},  // a link that stays inside
         }) {
        const auto get = fetch(server.port(), "GET", c.target);
        ASSERT_TRUE(get) << c.target;
        EXPECT_EQ(get->status, 200) << c.target;
        EXPECT_EQ(get->body, c.body) << c.target;
        EXPECT_EQ(get->header("Content-Length"), std::to_string(c.body.size())) << c.target;
        EXPECT_EQ(get->header("Content-Type"), c.mediaType) << c.target;

        const auto head = fetch(server.port(), "HEAD", c.target);
        ASSERT_TRUE(head) << c.target;
        EXPECT_EQ(head->status, 200) << c.target;
        // The client reads no body after a HEAD, so this length comes from the header alone and
        // must equal the GET's.
        EXPECT_EQ(head->header("Content-Length"), std::to_string(c.body.size())) << c.target;
        EXPECT_EQ(head->header("Content-Type"), c.mediaType) << c.target;
    }

    // A file written after the start is served as it is now.
    writeFile(dir_ / "latest.json", R"({"version":"1.2.0"})");
    const auto changed = fetch(server.port(), "GET", "/desktop/latest.json");
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->body, R"({"version":"1.2.0"})");

    // HEAD leaves the connection ready for the next request.
    TestConnection connection(server.port());
    // Stray body bytes after this HEAD would stay in the client's buffer and be taken for the
    // start of the next response, which would then not parse.
    ASSERT_TRUE(connection.request("HEAD", "/desktop/releases/v1.1.0/corvana_1.1.0_x64-setup.exe"));
    const auto next = connection.request("GET", "/desktop/latest.json");
    ASSERT_TRUE(next);
    EXPECT_EQ(next->status, 200);
}

// One range of a file gets 206 with that part, so that a download resumes;
// a range past the end 416; several ranges, another unit or a header that
// cannot be read the whole file. Every answer says that ranges are taken.
TEST_F(ReleaseFolderRoute, AnswersASingleRange) {
    const RunningPageServer server = serving(dir_.string());
    const std::string target = "/desktop/releases/v1.1.0/corvana_1.1.0_x64-setup.exe";
    const std::uint64_t size = INSTALLER.size();  // 70000
    struct Case {
        std::string range;
        int status;
        std::uint64_t first, length;  // of the part sent (206, 200)
        std::string contentRange;
    };
    // The end is cut to the last byte: 60000-90000 gives min(90000, 69999) - 60000 + 1 = 10000
    // bytes. A suffix longer than the file gives all of it, still as 206. "bytes=-" has no number
    // to read and "bytes 0-9" lacks the "=", so both count as no range.
    for (const Case& c : std::vector<Case>{
             {"bytes=0-99", 206, 0, 100, "bytes 0-99/70000"},
             {"bytes=35000-", 206, 35000, 35000, "bytes 35000-69999/70000"},
             {"bytes=69999-69999", 206, 69999, 1, "bytes 69999-69999/70000"},
             {"bytes=60000-90000", 206, 60000, 10000, "bytes 60000-69999/70000"},  // cut at the end
             {"bytes=-500", 206, 69500, 500, "bytes 69500-69999/70000"},
             {"bytes=-90000", 206, 0, 70000, "bytes 0-69999/70000"},
             {"bytes=70000-", 416, 0, 0, "bytes */70000"},
             {"bytes=-0", 416, 0, 0, "bytes */70000"},
             {"bytes=0-9,20-29", 200, 0, size, ""},  // several ranges
             {"bytes=9-0", 200, 0, size, ""},
             {"bytes=x-9", 200, 0, size, ""},
             {"bytes=-", 200, 0, size, ""},
             {"items=0-9", 200, 0, size, ""},
             {"bytes 0-9", 200, 0, size, ""},
         }) {
        const auto get = fetch(server.port(), "GET", target, {{"Range", c.range}});
        ASSERT_TRUE(get) << c.range;
        EXPECT_EQ(get->status, c.status) << c.range;
        // header() gives "" for an absent header, so the rows with an empty contentRange expect
        // none.
        EXPECT_EQ(get->header("Content-Range"), c.contentRange) << c.range;
        EXPECT_EQ(get->header("Accept-Ranges"), "bytes") << c.range;
        // A 416 has no part to compare, so first and length go unused here. HEAD ignores the range
        // and still succeeds.
        if (c.status == 416) {
            const auto head = fetch(server.port(), "HEAD", target, {{"Range", c.range}});
            ASSERT_TRUE(head) << c.range;
            EXPECT_EQ(head->status, 200) << c.range;
            continue;
        }
        // Compared inside EXPECT_TRUE so that a mismatch prints the range and not thousands of
        // binary bytes.
        EXPECT_TRUE(get->body == INSTALLER.substr(c.first, c.length)) << c.range;
        EXPECT_EQ(get->header("Content-Length"), std::to_string(c.length)) << c.range;
        EXPECT_EQ(get->header("Content-Type"), "application/octet-stream") << c.range;

        // A range is a GET's: HEAD describes the whole file.
        const auto head = fetch(server.port(), "HEAD", target, {{"Range", c.range}});
        ASSERT_TRUE(head) << c.range;
        EXPECT_EQ(head->status, 200) << c.range;
        EXPECT_EQ(head->header("Content-Length"), std::to_string(size)) << c.range;
        EXPECT_FALSE(head->has("Content-Range")) << c.range;
    }

    // A download resumed with If-Range gets the part while the file is the
    // one it began with, and the whole file once it has changed.
    const auto first = fetch(server.port(), "GET", target);
    ASSERT_TRUE(first);
    const std::string modified = first->header("Last-Modified");
    // Stops the test if the date is missing: an empty If-Range counts as absent, and the 206 below
    // would then prove nothing.
    ASSERT_TRUE(modified.ends_with(" GMT")) << modified;
    const auto same = fetch(server.port(), "GET", target, {{"Range", "bytes=100-"}, {"If-Range", modified}});
    ASSERT_TRUE(same);
    EXPECT_EQ(same->status, 206);
    EXPECT_TRUE(same->body == INSTALLER.substr(100));
    // The file itself stays as it was. If-Range is compared as text with Last-Modified, so an
    // older date and an entity tag both fail to match and bring the whole file.
    for (const std::string validator : {"Tue, 01 Jan 2019 00:00:00 GMT", "\"an-etag\""}) {
        const auto changed = fetch(server.port(), "GET", target, {{"Range", "bytes=100-"}, {"If-Range", validator}});
        ASSERT_TRUE(changed) << validator;
        EXPECT_EQ(changed->status, 200) << validator;
        EXPECT_TRUE(changed->body == INSTALLER) << validator;
    }
}

TEST_F(ReleaseFolderRoute, PathsNeverLeaveTheFolder) {
    const RunningPageServer server = serving(dir_.string());
    struct Case {
        std::string target;
        int status;
    };
    // The client sends each target exactly as written, so dot segments reach the server
    // unresolved. Segments are split at "/" before decoding: "..%2Fsecret.txt" is one segment that
    // decodes to "../secret.txt" and is refused for its slash. A trailing slash leaves an empty
    // last segment. The 400 rows have an escape cut short or with digits that are not hexadecimal.
    for (const Case& c : std::vector<Case>{
             {"/desktop/../secret.txt", 404},
             {"/desktop/releases/../../secret.txt", 404},
             {"/desktop/./latest.json", 404},
             {"/desktop/%2e%2e/secret.txt", 404},
             {"/desktop/%2E%2E/secret.txt", 404},
             {"/desktop/.%2e/secret.txt", 404},
             {"/desktop/..%2Fsecret.txt", 404},
             {"/desktop/..%2fsecret.txt", 404},
             {"/desktop/..%5Csecret.txt", 404},
             {"/desktop/..\\secret.txt", 404},
             {"/desktop/releases%2Fv1.1.0%2Fcorvana_1.1.0_x64-setup.exe", 404},
             {"/desktop/latest.json%00.exe", 404},
             {"/desktop//latest.json", 404},
             {"/desktop/out.json", 404},          // a link to a file outside
             {"/desktop/up/secret.txt", 404},     // through a link to a folder outside
             {"/desktop/up/desktop/latest.json", 200},  // out and back in: the file is inside
             {"/desktop/releases", 404},          // folders
             {"/desktop/releases/", 404},
             {"/desktop/", 404},
             {"/desktop/missing.json", 404},
             {"/desktop/latest.json%", 400},
             {"/desktop/latest.json%4", 400},
             {"/desktop/%zz", 400},
         }) {
        const auto reply = fetch(server.port(), "GET", c.target);
        ASSERT_TRUE(reply) << c.target;
        EXPECT_EQ(reply->status, c.status) << c.target;
        EXPECT_EQ(reply->body.find("secret"), std::string::npos) << c.target;
        // Every 404 carries the same text, so the answer does not tell a file outside the folder
        // from a missing one.
        if (c.status != 200) EXPECT_EQ(reply->body, plainAnswer(c.status).body) << c.target;
    }
    // The method is checked before the path, so even a file that exists answers 405.
    const auto post = fetch(server.port(), "POST", "/desktop/latest.json");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 405);
    EXPECT_EQ(post->header("Allow"), "GET, HEAD");
}

TEST_F(ReleaseFolderRoute, WithoutAFolderDesktopPathsAreNotFoundAndOthersGetThePage) {
    const RunningPageServer server = serving(std::nullopt);
    // Both files exist on disk, but the route was given no folder and answers 404 whatever the
    // path or method.
    for (const std::string target : {"/desktop/latest.json", "/desktop/releases/v1.1.0/corvana_1.1.0_x64-setup.exe"}) {
        for (const std::string method : {"GET", "HEAD"}) {
            const auto reply = fetch(server.port(), method, target);
            ASSERT_TRUE(reply) << method << " " << target;
            EXPECT_EQ(reply->status, 404) << method << " " << target;
        }
    }
    // The 404 to HEAD carries no body, so the next answer on the connection reads whole.
    TestConnection connection(server.port());
    const auto head = connection.request("HEAD", "/desktop/latest.json");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 404);
    const auto next = connection.request("GET", "/desktop/latest.json");
    ASSERT_TRUE(next);
    EXPECT_EQ(next->status, 404);
    EXPECT_EQ(next->body, "没有这个文件。\n");

    const auto page = fetch(server.port(), "GET", "/weekly/report");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    // The request names no accepted encoding, and the client does not decompress, so the body is
    // compared with the decompressed page.
    EXPECT_EQ(page->body, decompress(*findResource(pageResources(), "/index.html")));
}

TEST_F(ReleaseFolderRoute, TheFolderMustExist) {
    // The two ways to fail: a missing path cannot be made canonical, while a regular file can but
    // is not a directory. Both give the same error.
    for (const fs::path& dir : {scratch_ / "missing", scratch_ / "secret.txt"}) {
        PageServer server(pageResources());
        try {
            routeReleaseFolder(server, dir.string());
            // Reached only when no exception came. One of another type would leave the try block
            // uncaught and fail the test too.
            ADD_FAILURE() << dir;
        } catch (const UserError& e) {
            // The message quotes the folder as the caller gave it, not its canonical form.
            EXPECT_EQ(std::string(e.what()), "桌面版发布目录不存在或不是目录：“" + dir.string() + "”。");
        }
    }
}

}  // namespace
}  // namespace corvana::host
