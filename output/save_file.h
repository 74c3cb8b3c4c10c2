#pragma once
// The effect every screen model uses to hand a file to the user: the shell
// saves `content` under the suggested name (the page as a download, the
// command line into its output folder).
#include <string>

#include "output/message_fields.h"

namespace corvana {

// Save `content` (UTF-8, nothing added) under the suggested file name.
struct SaveFile {
    std::string fileName;
    std::string mimeType;
    std::string content;
};
CORVANA_MESSAGE(SaveFile, fileName, mimeType, content)

}  // namespace corvana
