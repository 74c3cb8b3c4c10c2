// The page table's files as the Linux build stores them: brotli-compressed.
#include <brotli/decode.h>

#include <cstdint>
#include <stdexcept>

#include "host/resources/resources.h"

namespace corvana::host {

std::string decompress(const Resource& resource) {
    std::string bytes(resource.size, '\0');
    // Goes in as the room in the buffer and comes back as the number of bytes written.
    std::size_t decodedSize = bytes.size();
    const BrotliDecoderResult result =
        BrotliDecoderDecompress(resource.brotli.size(), resource.brotli.data(), &decodedSize,
                                reinterpret_cast<std::uint8_t*>(bytes.data()));
    // Data longer than the stated size fails for want of room, while shorter data decodes
    // successfully, so the count has to be compared as well.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decodedSize != resource.size) {
        throw std::runtime_error("damaged resource: " + std::string(resource.path));
    }
    return bytes;
}

}  // namespace corvana::host
