/*
 * Turns byte counts into limits, room figures and refusals, using 64-bit arithmetic arranged so
 * that a huge claimed size cannot wrap round to a small one. UnpackedTally::add collects an
 * archive's entries one by one; its roomNeeded(), or downloadRoomNeeded() for a download, is the
 * kind of figure requireRoom holds against the free space. requireSameSize serves after the
 * writing.
 */
#include "update/release_size.h"

#include <limits>

#include "update/update_error.h"

namespace corvana::update {
namespace {

constexpr std::uint64_t MEBIBYTE = 1024 * 1024;

// `bytes` as people read it: "2147483648 bytes (2048 MiB)".
std::string bytesText(std::uint64_t bytes) {
    // Whole mebibytes, cut off and not rounded: 1048577 bytes show as "(1 MiB)".
    std::string text = std::to_string(bytes) + " bytes";
    if (bytes >= MEBIBYTE) text += " (" + std::to_string(bytes / MEBIBYTE) + " MiB)";
    return text;
}

// Divides before adding, as adding 4095 first could wrap: 9999 bytes give 2 + 1 blocks, 12288
// bytes, and 0 stays 0. Callers must keep `bytes` a block below the 64-bit maximum.
std::uint64_t roundedToBlocks(std::uint64_t bytes) {
    return (bytes / ROOM_BLOCK_BYTES + (bytes % ROOM_BLOCK_BYTES != 0)) * ROOM_BLOCK_BYTES;
}

}  // namespace

const std::uint64_t LARGEST_UNPACKED_BYTES = CORVANA_UPDATE_MAX_UNPACKED_BYTES;
const std::uint64_t MOST_UNPACKED_ENTRIES = CORVANA_UPDATE_MAX_UNPACKED_ENTRIES;

void UnpackedTally::add(std::string_view name, std::uint64_t size) {
    // Equality is enough, because the count starts at 0 and grows by one.
    if (entries_ == limits_.mostEntries) {
        throw UpdateError("the release holds more than " + std::to_string(limits_.mostEntries) +
                          " entries, the most an update unpacks (at \"" + std::string(name) + "\")");
    }
    // bytes_ never exceeds the limit, so the subtraction cannot wrap, while bytes_ + size could.
    if (size > limits_.largestBytes - bytes_) {
        throw UpdateError("the release unpacks to more than " + bytesText(limits_.largestBytes) +
                          ", the most an update unpacks (at \"" + std::string(name) + "\", " +
                          bytesText(size) + ")");
    }
    // Nothing changes before both checks have passed, so a refused entry leaves the tally as it
    // was.
    ++entries_;
    bytes_ += size;
    // Both bounds keep this far below overflow: a file of at most the
    // largest size, rounded, and a block per entry.
    roomNeeded_ += roundedToBlocks(size) + ROOM_BLOCK_BYTES;
}

std::uint64_t downloadRoomNeeded(std::uint64_t bytes) {
    // Leaves space for rounding up and for the reserve; a larger length is capped here and still
    // asks for nearly 2^64 bytes.
    const std::uint64_t most = std::numeric_limits<std::uint64_t>::max() - ROOM_RESERVE_BYTES - ROOM_BLOCK_BYTES;
    return roundedToBlocks(bytes < most ? bytes : most) + ROOM_RESERVE_BYTES;
}

void requireRoom(std::string_view place, std::uint64_t needed, std::uint64_t available) {
    if (available >= needed) return;
    throw UpdateError("not enough free space on the disk of " + std::string(place) + ": " + bytesText(needed) +
                      " needed, " + bytesText(available) + " free");
}

void requireSameSize(std::string_view name, std::uint64_t inArchive, std::uint64_t onDisk) {
    if (inArchive == onDisk) return;
    throw UpdateError("the unpacked \"" + std::string(name) + "\" holds " + bytesText(onDisk) +
                      " on disk where the archive holds " + bytesText(inArchive));
}

}  // namespace corvana::update
