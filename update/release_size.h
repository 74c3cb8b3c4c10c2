#pragma once
// How much of a disk a release may take, worked out before any of it is
// written, and the check that what was written is what the archive holds.
// Nothing here touches a disk: the callers measure and pass the figures.
//   - a release unpacks to at most LARGEST_UNPACKED_BYTES in its files and
//     MOST_UNPACKED_ENTRIES entries (build settings), so that a signed but
//     hostile archive cannot fill a user's disk or spend minutes making files;
//   - it is unpacked only where the free space holds its files, rounded up to
//     whole blocks, a block for each entry, and ROOM_RESERVE_BYTES besides,
//     and downloaded likewise;
//   - every file on disk must have its size in the archive, and the sizes
//     must add up to the archive's total.
#include <cstdint>
#include <string>
#include <string_view>

namespace corvana::update {

// The build settings CORVANA_UPDATE_MAX_UNPACKED_BYTES and
// CORVANA_UPDATE_MAX_UNPACKED_ENTRIES.
extern const std::uint64_t LARGEST_UNPACKED_BYTES;
extern const std::uint64_t MOST_UNPACKED_ENTRIES;

// What a disk keeps free after an update's download or unpacking.
inline constexpr std::uint64_t ROOM_RESERVE_BYTES = 16 * 1024 * 1024;
// The block size a file is rounded up to when its room is counted.
inline constexpr std::uint64_t ROOM_BLOCK_BYTES = 4096;

struct UnpackLimits {
    std::uint64_t largestBytes = LARGEST_UNPACKED_BYTES;  // the files' sizes added up
    std::uint64_t mostEntries = MOST_UNPACKED_ENTRIES;    // files, folders and links
};

// The entries of an archive counted one by one, refused as soon as they pass a limit.
class UnpackedTally {
public:
    explicit UnpackedTally(UnpackLimits limits = {}) : limits_(limits) {}

    // Counts one entry named `name` whose data holds `size` bytes (0 for a
    // folder or a link). Throws UpdateError naming the limit it passes.
    void add(std::string_view name, std::uint64_t size);

    std::uint64_t entries() const { return entries_; }
    std::uint64_t bytes() const { return bytes_; }
    // The free space the unpacking needs, the reserve included.
    std::uint64_t roomNeeded() const { return roomNeeded_; }

private:
    UnpackLimits limits_;
    std::uint64_t entries_ = 0;
    std::uint64_t bytes_ = 0;
    std::uint64_t roomNeeded_ = ROOM_RESERVE_BYTES;
};

// The free space a download of `bytes` needs, the reserve included.
std::uint64_t downloadRoomNeeded(std::uint64_t bytes);

// Throws UpdateError when `available` bytes free at `place` are fewer than `needed`.
void requireRoom(std::string_view place, std::uint64_t needed, std::uint64_t available);

// Throws UpdateError when the file `name` holds `onDisk` bytes where the archive says `inArchive`.
void requireSameSize(std::string_view name, std::uint64_t inArchive, std::uint64_t onDisk);

}  // namespace corvana::update
