#pragma once
// What a release's signature says it is. tools/release signs every archive
// with a trusted comment of one fixed form, naming the archive's file name,
// the program, the version and the manifest's platform key:
//   <file>: corvana-desktop <version> for <platform>
//   corvana-desktop-1.2.0-linux-x86_64.tar.gz: corvana-desktop 1.2.0 for linux-x86_64-tar
// The global signature covers the trusted comment, so once the signature
// holds, a comment naming exactly what the manifest announces proves that the
// archive is that version for this platform. The manifest itself is not
// signed: without this check it could pass an older genuine archive off as a
// newer version, or another platform's archive as this one's.
#include <string>
#include <string_view>

namespace corvana::update {

// What the manifest announces: the version, the platform key under which
// the download was found, and the archive's file name (releaseFileName).
struct ReleaseIdentity {
    std::string file;
    std::string version;
    std::string platform;
};

// The last segment of a download URL's path (without query or fragment), as
// written: the archive's file name. Empty when the path ends with "/".
std::string releaseFileName(std::string_view url);

// Throws UpdateError unless `trustedComment` has exactly the form above (no
// other text before, between or after its parts; the version a semantic
// version; the file name and the platform without white space) and names
// `expected`. The message says what the comment names instead.
void requireReleaseComment(std::string_view trustedComment, const ReleaseIdentity& expected);

}  // namespace corvana::update
