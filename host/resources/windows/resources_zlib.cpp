// The page table's files as the Windows build stores them: zlib streams
// (there is no brotli for Windows here; zlib is linked in for the update's
// zip reader anyway).
#include <zlib.h>

#include <stdexcept>

#include "host/resources/resources.h"

namespace corvana::host {

std::string decompress(const Resource& resource) {
    std::string bytes(resource.size, '\0');
    uLongf decodedSize = static_cast<uLongf>(bytes.size());
    const int result = uncompress(reinterpret_cast<Bytef*>(bytes.data()), &decodedSize, resource.brotli.data(),
                                  static_cast<uLong>(resource.brotli.size()));
    if (result != Z_OK || decodedSize != resource.size) {
        throw std::runtime_error("damaged resource: " + std::string(resource.path));
    }
    return bytes;
}

}  // namespace corvana::host
