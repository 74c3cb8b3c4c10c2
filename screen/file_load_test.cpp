/*
 * Feeds loadedTable bytes, a pre-read table and loads that must be refused; helpers build a load
 * and turn a UserError into comparable text.
 */
#include "screen/file_load.h"

#include <gtest/gtest.h>

#include <utility>

#include "intake/user_error.h"

namespace corvana {
namespace {

FileLoad loadOf(std::string bytes) {
    FileLoad load;
    load.fileName = "a.csv";
    load.bytes = std::move(bytes);
    return load;
}

// The refusal a load ends in, or "" when it gives a table.
std::string refusalOf(FileLoad load) {
    try {
        loadedTable(load, "读取失败");
        return "";
    } catch (const UserError& e) {
        return e.what();
    }
}

TEST(FileLoad, BytesAndPreReadTablesTakeTheSameRoad) {
    FileLoad bytes = loadOf("姓名,日期\n张伟,1\n");
    const std::shared_ptr<const CsvTable> fromBytes = loadedTable(bytes, "读取失败");
    EXPECT_EQ(fromBytes->fileName(), "a.csv");
    EXPECT_EQ(fromBytes->rowCount(), 1u);

    FileLoad preRead;
    preRead.preRead = parseFileBytes(std::string("x\n1\n2\n"), "b.csv");
    // Copied before the call, which moves `preRead` out; equal pointers show that the same table
    // object comes back.
    const auto table = preRead.preRead->table;
    EXPECT_EQ(loadedTable(preRead, "读取失败"), table) << "the table read outside is taken as it is";
}

TEST(FileLoad, Refusals) {
    FileLoad failed = loadOf("x\n1\n");
    // The bytes alone would give a table, so the refusal shows that `readFailed` is looked at
    // first.
    failed.readFailed = true;
    FileLoad refusedOutside;
    refusedOutside.preRead = ReadTable{nullptr, ""};
    const struct {
        const char* what;
        FileLoad load;
        std::string refusal;
    } cases[] = {
        {"the file could not be read", failed, "读取失败"},
        {"no table in the bytes", loadOf(""), "CSV文件为空"},
        {"a table refused outside without words", refusedOutside, "读取失败"},
    };
    // refusalOf works on a copy, as loadedTable moves out of its argument and the cases are const.
    for (const auto& c : cases) EXPECT_EQ(refusalOf(c.load), c.refusal) << c.what;
}

}  // namespace
}  // namespace corvana
