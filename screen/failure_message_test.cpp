/*
 * Runs a table of failures through failureMessage and checks both the returned text and the cause.
 */
#include "screen/failure_message.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "intake/user_error.h"

namespace corvana {
namespace {

TEST(FailureMessage, ARefusalShowsItsOwnWordsAnythingElseTheFixedText) {
    const UserError refusal("CSV文件为空");
    const UserError wordless("");
    const std::bad_alloc outOfMemory;
    const std::logic_error fault("index out of range");
    // Pointers to the base class keep each exception's dynamic type, on which the choice of text
    // rests.
    const struct {
        const char* what;
        const std::exception* failure;
        std::string shown;
        std::string cause;
    } cases[] = {
        {"a refusal", &refusal, "CSV文件为空", ""},
        {"a refusal without words", &wordless, "文件读取失败", ""},
        {"out of memory", &outOfMemory, "文件读取失败", outOfMemory.what()},
        {"a fault of the program", &fault, "文件读取失败", "index out of range"},
    };
    for (const auto& c : cases) {
        // New for each case, so an expected empty cause shows that a refusal wrote nothing.
        std::string cause;
        EXPECT_EQ(failureMessage(*c.failure, "文件读取失败", cause), c.shown) << c.what;
        EXPECT_EQ(cause, c.cause) << c.what;
    }
}

}  // namespace
}  // namespace corvana
