/*
 * Checks PageServer against the fixture page over real HTTP on 127.0.0.1. Where responses are
 * examined, a RunningPageServer binds a free port and runs the server on its own thread until the
 * end of the test, and request() sends one request and keeps the body as it came over the wire.
 * Bodies are then compared with the files under testdata/page, after brotliDecode() when the
 * server sent compressed bytes. Refusals by the constructor and by bind(), and a stop() that comes
 * before run(), are tested on a bare PageServer without a thread.
 */
#include "host/page_server.h"

#include <brotli/decode.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "host/cli_test_support.h"
#include "host/page_resources.h"
#include "host/page_server_test_support.h"
#include "intake/user_error.h"

namespace corvana::host {
namespace {

// The tests link the fixture page testdata/page as pageResources().
std::string fixtureFile(std::string_view path) {
    // The path is appended without a separator, so it must start with a slash, as the resource
    // paths do.
    return cli::readText(std::string(CORVANA_SOURCE_DIR) + "/testdata/page" + std::string(path));
}

// Decodes a whole brotli stream in steps of at most 4096 bytes. The loop goes on only while the
// decoder asks for more room, so damaged or truncated input ends it with another result and fails
// the expectation below, while the bytes decoded so far are still returned.
std::string brotliDecode(const std::string& bytes) {
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    std::string out;
    std::size_t availableIn = bytes.size();
    auto nextIn = reinterpret_cast<const std::uint8_t*>(bytes.data());
    BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
        std::uint8_t buffer[4096];
        std::size_t availableOut = sizeof buffer;
        std::uint8_t* nextOut = buffer;
        result = BrotliDecoderDecompressStream(state, &availableIn, &nextIn, &availableOut, &nextOut, nullptr);
        // availableOut is now the unused rest of the buffer: with 1000 bytes left free, 4096 -
        // 1000 = 3096 bytes are appended.
        out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - availableOut);
    }
    BrotliDecoderDestroyInstance(state);
    EXPECT_EQ(result, BROTLI_DECODER_RESULT_SUCCESS);
    return out;
}

// Builds the request by hand so that one helper serves every method, including those the server
// refuses. The result is empty when no response arrived, so callers assert it before reading from
// it.
httplib::Result request(const RunningPageServer& server, const std::string& method, const std::string& path,
                        const httplib::Headers& headers = {}) {
    httplib::Request req;
    req.method = method;
    req.path = path;
    req.headers = headers;
    return server.client().send(req);
}

// Paths without a file of their own still answer 200 with the page, not 404. The dot-segment rows
// show that paths are looked up literally: "/guide/../about.html" would give about.html if it were
// resolved, but index.html is expected. A query string plays no part in the lookup.
TEST(PageServer, AnswersEveryPathWithAFileOfThePage) {
    const RunningPageServer server(pageResources());
    const struct {
        std::string path;
        std::string_view file;
        std::string_view contentType;
    } cases[] = {
        {"/", "/index.html", "text/html; charset=utf-8"},
        {"/index.html", "/index.html", "text/html; charset=utf-8"},
        {"/about", "/about.html", "text/html; charset=utf-8"},
        {"/guide", "/guide/index.html", "text/html; charset=utf-8"},
        {"/assets/index-T3stPage.js", "/assets/index-T3stPage.js", "text/javascript; charset=utf-8"},
        {"/assets/index-T3stPage.css", "/assets/index-T3stPage.css", "text/css; charset=utf-8"},
        {"/assets/corvana_core-T3stPage.wasm", "/assets/corvana_core-T3stPage.wasm", "application/wasm"},
        {"/assets/index-T3stPage.js?v=2", "/assets/index-T3stPage.js", "text/javascript; charset=utf-8"},
        {"/about?from=menu", "/about.html", "text/html; charset=utf-8"},
        // the workbench's download link: the installer is not part of the page
        {"/desktop/releases/v1.1.0/corvana_1.1.0_x64-setup.exe", "/index.html", "text/html; charset=utf-8"},
        {"/assets/index-0ldHash.js", "/index.html", "text/html; charset=utf-8"},
        {"/guide/../about.html", "/index.html", "text/html; charset=utf-8"},
        {"/guide/%2e%2e/about.html", "/index.html", "text/html; charset=utf-8"},
        {"/about%00.html", "/index.html", "text/html; charset=utf-8"},
    };
    for (const auto& c : cases) {
        const auto res = request(server, "GET", c.path);
        ASSERT_TRUE(res) << c.path;
        EXPECT_EQ(res->status, 200) << c.path;
        EXPECT_EQ(res->body, fixtureFile(c.file)) << c.path;
        EXPECT_EQ(res->get_header_value("Content-Type"), c.contentType) << c.path;
        EXPECT_FALSE(res->has_header("Content-Encoding")) << c.path;
    }
}

// Brotli bytes go out as they are stored when the client takes them;
// otherwise the file's own bytes, never another encoding.
TEST(PageServer, SendsBrotliOnlyToClientsThatAcceptIt) {
    const RunningPageServer server(pageResources());
    // Each row exercises one rule of the header's parsing. In "*, br;q=0" the star alone would
    // allow brotli, but the explicit br entry with weight 0 wins. "br;q=oops" has an unreadable
    // weight, which counts as 0, and "brotli" must not match as a longer form of br.
    const struct {
        std::string acceptEncoding;
        bool brotli;
    } cases[] = {
        {"br", true},
        {"gzip, deflate, br, zstd", true},
        {"BR", true},
        {"br;q=0.5", true},
        {"gzip;q=1, br; q=0.1", true},
        {"*", true},
        {"", false},
        {"gzip, deflate", false},
        {"identity", false},
        {"br;q=0", false},
        {"gzip, br;q=0.000", false},
        {"*, br;q=0", false},
        {"br;q=oops", false},
        {"brotli", false},
    };
    for (const std::string path : {"/", "/assets/index-T3stPage.css", "/assets/corvana_core-T3stPage.wasm"}) {
        // The resource's own path names the fixture file: for "/" it is "/index.html".
        const std::string file = fixtureFile(findResource(pageResources(), path)->path);
        for (const auto& c : cases) {
            httplib::Headers headers;
            // The empty row sets no header at all, rather than one with an empty value.
            if (!c.acceptEncoding.empty()) headers.emplace("Accept-Encoding", c.acceptEncoding);
            const auto res = request(server, "GET", path, headers);
            ASSERT_TRUE(res) << path << " " << c.acceptEncoding;
            // Expected for both encodings: a shared cache needs it to keep the compressed and the
            // plain answer apart.
            EXPECT_EQ(res->get_header_value("Vary"), "Accept-Encoding");
            EXPECT_EQ(res->get_header_value("Content-Length"), std::to_string(res->body.size()));
            if (c.brotli) {
                EXPECT_EQ(res->get_header_value("Content-Encoding"), "br") << path << " " << c.acceptEncoding;
                // Shows that the client left the body encoded, so the decoding below works on the
                // bytes that were really sent.
                EXPECT_NE(res->body, file);
                EXPECT_EQ(brotliDecode(res->body), file) << path << " " << c.acceptEncoding;
            } else {
                EXPECT_FALSE(res->has_header("Content-Encoding")) << path << " " << c.acceptEncoding;
                EXPECT_EQ(res->body, file) << path << " " << c.acceptEncoding;
            }
        }
    }
}

TEST(PageServer, HeadersOfEveryResponse) {
    const RunningPageServer server(pageResources());
    // Written out again instead of taken from the constant, so that a change to the policy has to
    // be made here too.
    const std::string policy =
        "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; img-src 'self' data: blob:; "
        "style-src 'self' 'unsafe-inline'; font-src 'self' data:; connect-src 'self'";
    EXPECT_EQ(PAGE_CONTENT_SECURITY_POLICY, policy);
    const struct {
        std::string method;
        std::string path;
        // The choice follows the file that is found, not the path requested: a stale asset name
        // answered with the page must not be cached as immutable for a year. The 405 answer
        // returns before the header is set, and a missing header reads as "".
        std::string_view cacheControl;  // "" for none
    } cases[] = {
        {"GET", "/", "no-cache"},
        {"GET", "/index.html", "no-cache"},
        {"HEAD", "/", "no-cache"},
        {"GET", "/assets/index-T3stPage.js", "public, max-age=31536000, immutable"},
        {"GET", "/assets/corvana_core-T3stPage.wasm", "public, max-age=31536000, immutable"},
        {"GET", "/assets/index-0ldHash.js", "no-cache"},  // answered with the page
        {"POST", "/", ""},
    };
    for (const auto& c : cases) {
        const auto res = request(server, c.method, c.path);
        ASSERT_TRUE(res) << c.method << " " << c.path;
        EXPECT_EQ(res->get_header_value("Content-Security-Policy"), policy) << c.method << " " << c.path;
        EXPECT_EQ(res->get_header_value("X-Content-Type-Options"), "nosniff") << c.method << " " << c.path;
        EXPECT_EQ(res->get_header_value("Cache-Control"), c.cacheControl) << c.method << " " << c.path;
    }
}

TEST(PageServer, HeadDescribesTheGetWithoutABody) {
    const RunningPageServer server(pageResources());
    for (const std::string acceptEncoding : {"", "br"}) {
        for (const std::string path : {"/", "/assets/corvana_core-T3stPage.wasm", "/no-such-page"}) {
            httplib::Headers headers;
            if (!acceptEncoding.empty()) headers.emplace("Accept-Encoding", acceptEncoding);
            const auto get = request(server, "GET", path, headers);
            const auto head = request(server, "HEAD", path, headers);
            ASSERT_TRUE(get && head) << path;
            EXPECT_EQ(head->status, 200) << path;
            EXPECT_EQ(head->body, "") << path;
            for (const char* name : {"Content-Length", "Content-Type", "Content-Encoding", "Cache-Control"}) {
                // A header missing from both answers compares as "" with "", as Content-Encoding
                // does for the plain answer.
                EXPECT_EQ(head->get_header_value(name), get->get_header_value(name)) << path << " " << name;
            }
            // Ties the length to the bytes GET really delivered; the comparison above would also
            // pass if both headers were missing or equally wrong.
            EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(get->body.size())) << path;
        }
    }
}

// The method is checked before the path is looked up, so an unknown path gets the same 405 and not
// the page.
TEST(PageServer, RefusesOtherMethods) {
    const RunningPageServer server(pageResources());
    for (const std::string method : {"POST", "PUT", "DELETE", "PATCH", "OPTIONS"}) {
        for (const std::string path : {"/", "/api/q9-rewrite"}) {
            const auto res = request(server, method, path);
            ASSERT_TRUE(res) << method;
            EXPECT_EQ(res->status, 405) << method << " " << path;
            EXPECT_EQ(res->get_header_value("Allow"), "GET, HEAD") << method;
            // The page's root element serves as the mark that its HTML was not sent along with the
            // refusal.
            EXPECT_EQ(res->body.find("<div id=\"root\">"), std::string::npos) << method;
        }
    }
}

TEST(PageServer, RefusesATableWithoutThePage) {
    // A table that has entries but no page: together with the empty one it shows that the
    // constructor looks for "/index.html" itself, not just for any content.
    const Resource assetsOnly[] = {*findResource(pageResources(), "/assets/index-T3stPage.js")};
    for (const ResourceTable table : {ResourceTable{}, ResourceTable{assetsOnly}}) {
        try {
            PageServer server(table);
            ADD_FAILURE() << "a table without index.html was accepted";
        } catch (const UserError& e) {
            EXPECT_STREQ(e.what(), "程序中没有编入页面（index.html）：请先构建页面，再重新编译 corvana-report。");
        }
    }
}

// A second server on a port in use is refused, not let in to share it.
TEST(PageServer, RefusesAPortInUse) {
    const RunningPageServer first(pageResources());
    // Constructing a server takes no port yet; only bind() can be refused.
    PageServer second(pageResources());
    try {
        second.bind("127.0.0.1", first.port());
        ADD_FAILURE() << "bound a port in use";
    } catch (const UserError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "无法在 127.0.0.1:" + std::to_string(first.port()) + " 上启动服务：地址无效或端口已被占用。");
    }
    // The failed bind must leave the first server answering.
    const auto res = request(first, "GET", "/");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

// Needs no second thread: stop() only records the request because run() has not been entered, and
// run() then skips listening and returns true. If the request were lost, run() would block here
// and the test would hang.
TEST(PageServer, StopBeforeRunEndsRunAtOnce) {
    PageServer server(pageResources());
    server.bind("127.0.0.1", 0);
    server.stop();
    EXPECT_TRUE(server.run());
}

}  // namespace
}  // namespace corvana::host
