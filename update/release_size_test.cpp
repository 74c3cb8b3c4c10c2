/*
 * Checks the limits, the room figures and their messages with small made-up limits, so no archive
 * or disk is needed. The helper failure() gives the text of a thrown UpdateError, which lets
 * refusals be compared word for word.
 */
#include "update/release_size.h"

#include <gtest/gtest.h>

#include <string>

#include "update/update_error.h"

namespace corvana::update {
namespace {

// The message of the UpdateError that `call` throws, or "" when it throws none.
template <typename Call>
std::string failure(Call call) {
    // An exception of another type passes through and fails the test.
    try {
        call();
    } catch (const UpdateError& e) {
        return e.what();
    }
    return "";
}

// The three entries fill both limits exactly, 3 entries and 10000 bytes: reaching a limit is
// allowed, passing it is not.
TEST(UnpackedTally, CountsEntriesAndBytesAndStopsAtTheFirstThatPassesALimit) {
    UnpackedTally tally({10'000, 3});
    tally.add("bin", 0);
    tally.add("bin/corvana-desktop", 9'999);
    tally.add("notes", 1);
    EXPECT_EQ(tally.entries(), 3u);
    EXPECT_EQ(tally.bytes(), 10'000u);
    // Files rounded up to whole blocks, a block per entry, and the reserve.
    EXPECT_EQ(tally.roomNeeded(), ROOM_RESERVE_BYTES + (3 + 3 + 1) * ROOM_BLOCK_BYTES);

    // Every case adds "extra" to a tally already holding 3 entries and 10000 bytes. In the last
    // one a plain sum would wrap to 9999 and seem to fit under 2^40.
    const struct {
        const char* what;
        UnpackLimits limits;
        std::uint64_t size;
        std::string message;
    } cases[] = {
        {"one entry too many", {1'000'000, 3}, 0,
         "the release holds more than 3 entries, the most an update unpacks (at \"extra\")"},
        {"one byte too many", {10'000, 100}, 1,
         "the release unpacks to more than 10000 bytes, the most an update unpacks (at \"extra\", 1 bytes)"},
        {"a file as large as the whole bound", {10'000, 100}, 10'000,
         "the release unpacks to more than 10000 bytes, the most an update unpacks (at \"extra\", 10000 bytes)"},
        {"a size that would wrap around", {1ULL << 40, 100}, ~0ULL,
         "the release unpacks to more than 1099511627776 bytes (1048576 MiB), the most an update unpacks (at "
         "\"extra\", 18446744073709551615 bytes (17592186044415 MiB))"},
    };
    for (const auto& c : cases) {
        UnpackedTally full(c.limits);
        full.add("bin", 0);
        full.add("bin/corvana-desktop", 9'999);
        full.add("notes", 1);
        EXPECT_EQ(failure([&] { full.add("extra", c.size); }), c.message) << c.what;
        EXPECT_EQ(full.entries(), 3u) << c.what;  // the refused entry is not counted
    }
}

// The limits must also be above zero: with 0 entries allowed even the first would be refused, and
// with 0 bytes every file that is not empty.
TEST(UnpackedTally, TheBuildSettingsAreTheDefaults) {
    const UnpackLimits limits;
    EXPECT_EQ(limits.largestBytes, LARGEST_UNPACKED_BYTES);
    EXPECT_EQ(limits.mostEntries, MOST_UNPACKED_ENTRIES);
    EXPECT_GT(LARGEST_UNPACKED_BYTES, 0u);
    EXPECT_GT(MOST_UNPACKED_ENTRIES, 0u);
}

TEST(ReleaseRoom, ADownloadOrUnpackingNeedsItsBytesAndTheReserve) {
    EXPECT_EQ(downloadRoomNeeded(0), ROOM_RESERVE_BYTES);
    EXPECT_EQ(downloadRoomNeeded(1), ROOM_RESERVE_BYTES + ROOM_BLOCK_BYTES);
    EXPECT_EQ(downloadRoomNeeded(ROOM_BLOCK_BYTES), ROOM_RESERVE_BYTES + ROOM_BLOCK_BYTES);
    // Without the cap, rounding the largest length up would wrap to 0 and leave only the reserve.
    EXPECT_GT(downloadRoomNeeded(~0ULL), ~0ULL / 2);  // no wrap-around for any length a server claims

    // Free space equal to the need is enough.
    EXPECT_EQ(failure([] { requireRoom("/disk", 100, 100); }), "");
    EXPECT_EQ(failure([] { requireRoom("/disk", 20 * 1024 * 1024, 1024 * 1024 + 1); }),
              "not enough free space on the disk of /disk: 20971520 bytes (20 MiB) needed, 1048577 bytes (1 MiB) free");
}

TEST(ReleaseSizes, AFileOnDiskMustHoldItsArchiveSize) {
    EXPECT_EQ(failure([] { requireSameSize("bin/corvana-desktop", 946'920, 946'920); }), "");
    // The archive's size is passed first, but the message names the size on disk first.
    EXPECT_EQ(failure([] { requireSameSize("bin/corvana-desktop", 946'920, 917'504); }),
              "the unpacked \"bin/corvana-desktop\" holds 917504 bytes on disk where the archive holds 946920 bytes");
}

}  // namespace
}  // namespace corvana::update
