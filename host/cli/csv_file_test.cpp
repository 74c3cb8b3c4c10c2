// readCsvFile and readCsvFiles: files on disk read into the same tables as
// their bytes given to decodeCsvBytes and parseCsv.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "host/cli/csv_file.h"
#include "host/cli/parallel_read.h"
#include "intake/decode.h"
#include "intake/user_error.h"
#include "test_support/read_file.h"

namespace corvana::cli {
namespace {

namespace fs = std::filesystem;

const fs::path FIXTURES = fs::path(CORVANA_SOURCE_DIR) / "testdata" / "csv";

// What an upload makes of the bytes: the table's file name, headers and
// cells, or the refusal.
std::string describe(const CsvTable& table) {
    std::string d = table.fileName() + "|";
    for (const auto& h : table.headers()) d += h + ",";
    for (std::size_t r = 0; r < table.rowCount(); ++r) {
        d += "\n";
        for (std::size_t c = 0; c < table.columnCount(); ++c) {
            d += std::string(table.cell(r, static_cast<CsvTable::Column>(c))) + ",";
        }
    }
    return d;
}

std::string uploadOf(const std::string& bytes, const std::string& fileName) {
    try {
        return describe(parseCsv(decodeCsvBytes(bytes), fileName));
    } catch (const UserError& e) {
        return std::string("refused: ") + e.what();
    }
}

std::string readOf(const std::string& path) {
    try {
        return describe(readCsvFile(path));
    } catch (const UserError& e) {
        return std::string("refused: ") + e.what();
    }
}

std::vector<fs::path> fixtures() {
    std::vector<fs::path> paths;
    for (const auto& entry : fs::directory_iterator(FIXTURES)) {
        if (entry.path().extension() == ".csv") paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// A fresh, empty folder of the test's own.
class CsvFile : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               (std::string("corvana-csv-file-") + info->name() + "-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string write(const std::string& name, const std::string& bytes) {
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    fs::path dir_;
};

TEST_F(CsvFile, EveryFixtureReadsAsItsBytesUpload) {
    const auto paths = fixtures();
    ASSERT_GT(paths.size(), 10u);
    for (const fs::path& path : paths) {
        EXPECT_EQ(readOf(path.string()), uploadOf(test_support::readFile(path), path.filename().string())) << path;
    }
}

// The first bytes decide whether a UTF-8 mark is read apart; whatever follows
// it, the table is the one of the whole file.
TEST_F(CsvFile, ShortFilesAndFilesThatOpenWithAMark) {
    const std::string mark(UTF8_BYTE_ORDER_MARK);
    const std::string gb18030 = "\xD0\xD5\xC3\xFB,\xBB\xD8\xB7\xC3\r\n\xD5\xC5\xC8\xFD,1\r\n";  // 姓名,回访 / 张三,1
    const std::vector<std::string> contents = {
        "", "a", "ab", "abc", "\xEF", "\xEF\xBB", mark, mark + "a", mark + mark + "x,y\n1,2\n",
        mark + "姓名,回访\n张三,1\n", mark + gb18030, gb18030, "\xEF\xBB\xBE,x\n1,2\n",
    };
    for (std::size_t i = 0; i < contents.size(); ++i) {
        const std::string name = "case" + std::to_string(i) + ".csv";
        EXPECT_EQ(readOf(write(name, contents[i])), uploadOf(contents[i], name)) << "case " << i;
    }
}

TEST_F(CsvFile, UnreadableFilesAreRefusedWithTheirPath) {
    for (const std::string path : {(dir_ / "no_such.csv").string(), dir_.string()}) {
        EXPECT_EQ(readOf(path), "refused: 无法读取文件：" + path);
    }
}

// A pipe has no size: it is read to its end, in pieces.
TEST_F(CsvFile, PipeIsReadToItsEnd) {
    std::string content = std::string(UTF8_BYTE_ORDER_MARK) + "编号,内容\n";
    for (int i = 0; content.size() < 300 * 1024; ++i) content += std::to_string(i) + ",回访记录\n";
    const fs::path fifo = dir_ / "pipe.csv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << content; });
    const std::string read = readOf(fifo.string());
    writer.join();
    EXPECT_EQ(read, uploadOf(content, "pipe.csv"));
}

// A regular file is mapped, not copied: when another program cuts it short
// while its table is in use, the program ends with a message instead of a
// crash. The mapping can only be read: the file is left as it was.
TEST_F(CsvFile, FileCutShortWhileInUseEndsWithAMessage) {
    std::string content = "编号,内容\n";
    content += "0,\"回访\"\"记录\"\n";
    for (int i = 1; content.size() < 64 * 1024; ++i) content += std::to_string(i) + ",回访记录\n";
    const fs::path file = dir_ / "cut.csv";
    std::ofstream(file, std::ios::binary) << content;
    const CsvTable table = readCsvFile(file.string());
    EXPECT_EQ(table.cell(0, 1), "回访\"记录");
    EXPECT_EQ(test_support::readFile(file), content);
    EXPECT_EXIT(
        {
            ::truncate(file.c_str(), 0);
            std::size_t sum = 0;
            for (std::size_t r = 0; r < table.rowCount(); ++r) {
                for (const char c : table.cell(r, 1)) sum += static_cast<unsigned char>(c);
            }
            std::fprintf(stderr, "read %zu bytes\n", sum);
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "读取过程中文件被其他程序改动，请重新运行。");
}

// Several files at once give, file by file and in order, what reading each
// alone gives: tables and refusals alike, with more files than threads.
TEST_F(CsvFile, ReadingSeveralAtOnceGivesEachFilesOwnOutcome) {
    std::vector<std::string> paths;
    for (const fs::path& p : fixtures()) paths.push_back(p.string());
    paths.push_back((dir_ / "no_such.csv").string());
    paths.push_back(paths.front());
    const std::vector<CsvFileRead> reads = readCsvFiles(paths);
    ASSERT_EQ(reads.size(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string outcome =
            reads[i].refusal.empty() ? describe(reads[i].table) : "refused: " + reads[i].refusal;
        EXPECT_EQ(outcome, readOf(paths[i])) << paths[i];
    }
    EXPECT_TRUE(readCsvFiles({}).empty());
}

}  // namespace
}  // namespace corvana::cli
