/*
 * Checks the lookup, decompression and media types of the embedded page against the fixture
 * folder. The lookup and media type tests run tables of cases, while the decompression tests
 * compare the embedded table with the files on disk and then feed in altered entries. The expected
 * paths must match the files in the fixture folder, so a file renamed there needs its rows changed
 * here.
 */
#include "host/resources/resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>

#include "host/resources/media_type.h"
#include "host/resources/page_resources.h"
#include "test_support/read_file.h"

namespace corvana::host {
namespace {

// The tests link the fixture page testdata/page as pageResources().
const std::string FIXTURE_PAGE = std::string(CORVANA_SOURCE_DIR) + "/testdata/page";

TEST(FindResource, LookupChain) {
    const struct {
        // An owning string with an explicit length keeps an embedded NUL, where a conversion from
        // a plain literal would stop at it: "/about", the NUL and ".html" make the 12 characters
        // given.
        std::string request;
        std::string_view found;
    } cases[] = {
        {"/index.html", "/index.html"},
        {"/", "/index.html"},
        {"", "/index.html"},
        {"index.html", "/index.html"},
        {"/about.html", "/about.html"},
        {"/about", "/about.html"},
        {"/guide", "/guide/index.html"},
        {"/guide/", "/guide/index.html"},
        {"/assets/index-T3stPage.js", "/assets/index-T3stPage.js"},
        {"/assets/corvana_core-T3stPage.wasm", "/assets/corvana_core-T3stPage.wasm"},
        // the query string is ignored
        {"/assets/index-T3stPage.js?v=2", "/assets/index-T3stPage.js"},
        {"/about?from=menu&x=1", "/about.html"},
        {"/?mode=daily", "/index.html"},
        // everything else gets the page
        {"/desktop/releases/v1.1.0/corvana_1.1.0_x64-setup.exe", "/index.html"},
        {"/assets/index-0ldHash.js", "/index.html"},
        {"/ABOUT.html", "/index.html"},
        {"/about.html/", "/index.html"},
        // a ".." segment or a NUL is never looked up as a name
        {"/guide/../about.html", "/index.html"},
        {"/../about.html", "/index.html"},
        {"/guide/..", "/index.html"},
        {std::string("/about\0.html", 12), "/index.html"},
        {std::string("/about.html\0", 12), "/index.html"},
    };
    for (const auto& c : cases) {
        const Resource* r = findResource(pageResources(), c.request);
        // The pointer is dereferenced next, so a null ends the test here instead of crashing it.
        ASSERT_NE(r, nullptr) << c.request;
        EXPECT_EQ(r->path, c.found) << c.request;
    }
}

TEST(FindResource, NothingWithoutAPage) {
    // Copies one entry into a table that lacks "/index.html", so the final fallback has nothing to
    // find either.
    const Resource assetsOnly[] = {*findResource(pageResources(), "/assets/index-T3stPage.js")};
    EXPECT_EQ(findResource(assetsOnly, "/"), nullptr);
    EXPECT_EQ(findResource(assetsOnly, "/no-such-file"), nullptr);
    EXPECT_EQ(findResource(ResourceTable{}, "/index.html"), nullptr);
}

// The build-time tool embeds every file of the folder, and each decompresses
// to the file's bytes, text and binary alike.
TEST(Decompress, EveryFixtureFileComesBackByteForByte) {
    // Names are gathered from the disk on one side and from the table on the other, then compared
    // as sets.
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(FIXTURE_PAGE)) {
        if (entry.is_regular_file()) {
            // The generic form uses forward slashes on every platform, and the leading "/" gives
            // the name the same shape as a table path.
            files.insert("/" + std::filesystem::relative(entry.path(), FIXTURE_PAGE).generic_string());
        }
    }
    std::set<std::string> embedded;
    for (const Resource& r : pageResources()) {
        embedded.insert(std::string(r.path));
        // The table path starts with "/", so it can be appended directly to the folder name.
        EXPECT_EQ(decompress(r), test_support::readFile(FIXTURE_PAGE + std::string(r.path))) << r.path;
        EXPECT_EQ(r.mediaType, mediaTypeOf(r.path));
    }
    // Equality works both ways: it fails for a file that was not embedded and for an entry that
    // has no file.
    EXPECT_EQ(embedded, files);
}

TEST(Decompress, ADamagedResourceThrows) {
    const Resource& page = *findResource(pageResources(), "/index.html");
    // Each entry breaks one thing and keeps the rest intact. Without its last byte the stream
    // never finishes; with size + 1 decoding succeeds but yields one byte too few; with size - 1
    // the output does not fit the buffer.
    const Resource damaged[] = {
        {page.path, page.mediaType, page.brotli.first(page.brotli.size() - 1), page.size},  // cut short
        {page.path, page.mediaType, page.brotli, page.size + 1},                             // longer than it says
        {page.path, page.mediaType, page.brotli, page.size - 1},                             // shorter than it says
    };
    for (const Resource& r : damaged) {
        EXPECT_THROW(decompress(r), std::runtime_error) << r.brotli.size() << " " << r.size;
    }
}

// Besides one row for each known extension, the cases cover upper case, a name without a dot, a
// dot only in the folder name, a double extension where just "gz" counts, and a final dot that
// leaves an empty extension.
TEST(MediaType, ByExtension) {
    const struct {
        std::string_view path;
        std::string_view type;
    } cases[] = {
        {"/index.html", "text/html; charset=utf-8"},
        {"/assets/index-AbC123.js", "text/javascript; charset=utf-8"},
        {"/assets/worker.mjs", "text/javascript; charset=utf-8"},
        {"/assets/index-AbC123.css", "text/css; charset=utf-8"},
        {"/assets/corvana_core-AbC123.wasm", "application/wasm"},
        {"/assets/CORE.WASM", "application/wasm"},
        {"/logo.png", "image/png"},
        {"/logo.svg", "image/svg+xml"},
        {"/manifest.json", "application/json"},
        {"/favicon.ico", "image/x-icon"},
        {"/assets/font.woff2", "font/woff2"},
        {"/LICENSE", "application/octet-stream"},
        {"/assets.v2/LICENSE", "application/octet-stream"},
        {"/archive.tar.gz", "application/octet-stream"},
        {"/trailing.", "application/octet-stream"},
    };
    // A failed expectation does not stop the loop, so one run reports every wrong row, named by
    // its path.
    for (const auto& c : cases) {
        EXPECT_EQ(mediaTypeOf(c.path), c.type) << c.path;
    }
}

}  // namespace
}  // namespace corvana::host
