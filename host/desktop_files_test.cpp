/*
 * Runs a real page server over a scratch folder and checks its answers through HTTP requests. The
 * fixture builds a release folder with links that stay inside, lead outside, or lead out and back,
 * next to a file that must stay unreachable. The tests cover what is served, what is refused, how
 * the prefix behaves without a folder, and the error for a bad folder. Some send two requests on
 * one connection, to show that a reply without a body leaves no stray bytes behind.
 */
#include "host/desktop_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/page_resources.h"
#include "host/page_server_test_support.h"
#include "intake/user_error.h"

namespace corvana::host {
namespace {

namespace fs = std::filesystem;

void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the bytes are written before a
    // request can ask for them. An existing file is replaced.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A release folder inside a scratch folder that also holds a secret beside
// it, which no request may reach.
class DesktopFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folders; the removal below clears what an aborted run with the same id may have left.
        scratch_ = fs::temp_directory_path() / ("corvana-desktop-" + std::to_string(getpid()));
        fs::remove_all(scratch_);
        dir_ = scratch_ / "desktop";
        writeFile(dir_ / "latest.json", MANIFEST);
        writeFile(dir_ / "releases" / "v1.1.0" / "corvana_1.1.0_x64-setup.exe", INSTALLER);
        writeFile(scratch_ / "secret.txt", "secret");
        fs::create_symlink(scratch_ / "secret.txt", dir_ / "out.json");
        // Points at the parent of the release folder, so a path through it can reach the secret or
        // come back in by way of up/desktop.
        fs::create_directory_symlink(scratch_, dir_ / "up");
        fs::create_symlink(dir_ / "latest.json", dir_ / "releases" / "current.json");
    }
    void TearDown() override { fs::remove_all(scratch_); }

    RunningPageServer serving(const std::optional<std::string>& dir) {
        return RunningPageServer(pageResources(), {}, [&](PageServer& server) { serveDesktopFiles(server, dir); });
    }

    static inline const std::string MANIFEST = R"({"version":"1.1.0"})";
    // Bytes of every value, a NUL among them, as an installer has.
    static inline const std::string INSTALLER = [] {
        std::string bytes;
        // 7 and 256 share no factor, so any 256 successive steps give every byte value once: 0, 7,
        // 14 and so on. The 70000 bytes repeat that cycle more than 273 times.
        for (int i = 0; i < 70000; ++i) bytes += static_cast<char>(i * 7 % 256);
        return bytes;
    }();

    fs::path scratch_, dir_;
};

TEST_F(DesktopFiles, ServesTheFolderFilesWithTheirLengthAndType) {
    const RunningPageServer server = serving(dir_.string());
    struct Case {
        std::string target, body, mediaType;
    };
    // Several targets name the same file: the query is cut off before the lookup, and %2d decodes
    // to the hyphen in the installer's name.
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
        // HEAD must state the length of the body it leaves out, the same number as GET.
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
    // The large installer is chosen on purpose: if its 70000 bytes followed the headers, the next
    // read on this connection would take them for the start of a reply.
    ASSERT_TRUE(connection.request("HEAD", "/desktop/releases/v1.1.0/corvana_1.1.0_x64-setup.exe"));
    const auto next = connection.request("GET", "/desktop/latest.json");
    ASSERT_TRUE(next);
    EXPECT_EQ(next->status, 200);
}

TEST_F(DesktopFiles, PathsNeverLeaveTheFolder) {
    const RunningPageServer server = serving(dir_.string());
    struct Case {
        std::string target;
        int status;
    };
    // Dot segments and slashes come plain and encoded, in both letter cases, since the check must
    // see the decoded text. The target with releases%2Fv1.1.0 names an existing file and is still
    // refused, because a decoded slash is no separator. A NUL must not cut "latest.json%00.exe"
    // down to the manifest's name.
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
        // The file outside holds just this word, so finding it would mean its content got out. The
        // check also keeps error bodies from repeating the target, as many targets contain the
        // word.
        EXPECT_EQ(reply->body.find("secret"), std::string::npos) << c.target;
        // The error text names its own status, which tells it from the page served for other
        // paths.
        if (c.status != 200) EXPECT_NE(reply->body.find(std::to_string(c.status)), std::string::npos) << c.target;
    }
    const auto post = fetch(server.port(), "POST", "/desktop/latest.json");
    ASSERT_TRUE(post);
    // The method is judged before the path, so even an existing file answers 405.
    EXPECT_EQ(post->status, 405);
    EXPECT_EQ(post->header("Allow"), "GET, HEAD");
}

TEST_F(DesktopFiles, WithoutAFolderDesktopPathsAreNotFoundAndOthersGetThePage) {
    const RunningPageServer server = serving(std::nullopt);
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
    // Comparing the whole body shows that this reply was read from its first byte, with nothing
    // left over from the HEAD before it.
    EXPECT_EQ(next->body, "404 Not Found\n");

    // No file has this path and it lies outside the prefix, so the page itself answers.
    const auto page = fetch(server.port(), "GET", "/weekly/report");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    // The resource is stored compressed, while the body of this reply is compared in plain form.
    EXPECT_EQ(page->body, decompress(*findResource(pageResources(), "/index.html")));
}

TEST_F(DesktopFiles, TheFolderMustExist) {
    // The two paths fail at different steps: the missing one cannot be made canonical, while the
    // plain file can but is no directory. Both must give the same message.
    for (const fs::path& dir : {scratch_ / "missing", scratch_ / "secret.txt"}) {
        // The server is never run; the error has to come while the route is being set up.
        PageServer server(pageResources());
        try {
            serveDesktopFiles(server, dir.string());
            // Reached only when no exception was thrown.
            ADD_FAILURE() << dir;
        } catch (const UserError& e) {
            EXPECT_EQ(std::string(e.what()), "桌面版发布目录不存在或不是目录：“" + dir.string() + "”。");
        }
    }
}

}  // namespace
}  // namespace corvana::host
