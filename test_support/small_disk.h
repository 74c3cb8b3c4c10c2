#pragma once
// A small disk for a test: a tmpfs of a given size mounted on a folder while
// the object lives (unmounted when it ends). Mounting needs root; when the
// system refuses, `mounted` is false and `reason` says why, for the test to
// skip with that message.
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace corvana::test_support {

struct SmallDisk {
    SmallDisk(const std::filesystem::path& folder, const std::string& size) : folder(folder) {
        std::filesystem::create_directories(folder);
        mounted = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + size + ",mode=0700").c_str()) == 0;
        if (!mounted) reason = std::strerror(errno);
    }
    ~SmallDisk() {
        if (mounted) ::umount2(folder.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    std::filesystem::path folder;
    bool mounted = false;
    std::string reason;
};

}  // namespace corvana::test_support
