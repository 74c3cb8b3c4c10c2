// corvana-report sample: writes a set of sample input files, dated around
// today, into a folder.
#include <ctime>
#include <filesystem>
#include <memory>
#include <ostream>
#include <system_error>

#include "host/cli/cli.h"
#include "intake/dates.h"
#include "intake/user_error.h"
#include "samples/sample_files.h"

namespace corvana::cli {
namespace {

// tm_year counts from 1900 and tm_mon from 0, so 5 March 2026 arrives as 126, 2 and 5, and the
// first two need their offsets before fromCivil.
Date localToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return Date::fromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

void runSample(Io& io, const std::string& dir) {
    std::error_code error;
    // A folder that already exists sets no error, so repeated runs into it go on. The error_code
    // overload reports failure here instead of throwing a filesystem_error, which the command's
    // UserError handler would not catch.
    std::filesystem::create_directories(dir, error);
    if (error) throw UserError("无法创建目录：" + dir);
    for (const SampleFile& file : makeSampleFiles(localToday())) {
        const std::string path = (std::filesystem::path(dir) / file.fileName).string();
        writeFile(path, file.bytes);
        io.out << path << "\n";
    }
}

}  // namespace

void addSampleCommand(CLI::App& app, Io& io) {
    auto* cmd = app.add_subcommand(
        "sample", "在目录中写入一套以今天为准的示例CSV（班表、五份日报回访清单、两类周报的统计表和回访清单、开放意见整理的售后回访意见表）");
    // The callback runs during parsing, after this function has returned, so it shares ownership
    // of the string the option fills.
    auto dir = std::make_shared<std::string>();
    cmd->add_option("DIR", *dir, "目录（不存在时创建；同名文件被覆盖）")->required();
    cmd->callback([&io, dir] {
        try {
            runSample(io, *dir);
        } catch (const UserError& e) {
            printRefusal(io, false, e.what());
        }
    });
}

}  // namespace corvana::cli
