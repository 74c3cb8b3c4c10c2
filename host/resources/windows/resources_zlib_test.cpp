// The Windows build's page table (zlib) gives back the page's files.
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "host/resources/page_resources.h"

namespace corvana::host {
namespace {

TEST(ResourcesZlib, EveryFileOfTheFixturePageComesBackByteForByte) {
    const ResourceTable table = pageResources();
    // An empty table would let the loop below pass without comparing anything.
    ASSERT_FALSE(table.empty());
    for (const Resource& resource : table) {
        std::ifstream in(std::string(CORVANA_FIXTURE_PAGE_DIR) + std::string(resource.path), std::ios::binary);
        // A file that cannot be opened reads as empty, so the comparison fails for any resource
        // that has content.
        const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(decompress(resource), file) << resource.path;
    }
    EXPECT_EQ(findResource(table, "/no/such/page")->path, "/index.html");
}

TEST(ResourcesZlib, ADamagedFileIsAnErrorNotAPage) {
    const Resource& first = pageResources().front();
    // The table's bytes are const, so the damage is done to a copy, which must outlive the span in
    // `damaged`.
    std::string bytes(first.brotli.begin(), first.brotli.end());
    // Flips four bits in the middle byte; the stream's length and the stated size stay as they
    // were.
    bytes[bytes.size() / 2] ^= 0x55;
    const Resource damaged{first.path, first.mediaType,
                           {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()}, first.size};
    EXPECT_THROW(decompress(damaged), std::runtime_error);
}

}  // namespace
}  // namespace corvana::host
