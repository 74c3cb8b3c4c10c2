/*
 * Checks the fixed checks of a reviewed row and the way a card's change is applied to it. The
 * tests build rows with one helper, pass them through hardCheckViolations or updateOpinionResult,
 * and compare the outcome with a table of expected values. They share no state, so they can run in
 * any order. Messages are compared as whole lists, so an extra, missing or reordered message fails
 * a case.
 */
#include "opinions/hard_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvana {
namespace {

// The default confidence of 0.9 lies above the 0.85 threshold, so a row draws the low-confidence
// message only when a case passes a smaller value.
OpinionResult resultOf(std::string action, std::string text, double confidence = 0.9) {
    OpinionResult r;
    // No check reads the id, row number, original text or reason code; they only make the row a
    // filled one.
    r.id = "row-2";
    r.rowNumber = 2;
    r.q9 = "原文";
    r.action = std::move(action);
    r.rewrittenText = std::move(text);
    r.confidence = confidence;
    r.reasonCode = "ok";
    return r;
}

// Here n counts copies, not bytes: 180 copies of "好" take 540 bytes in UTF-8 but count as length
// 180.
std::string repeat(std::string_view s, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}

TEST(HardChecks, EachCheck) {
    const struct {
        const char* what;
        OpinionResult result;
        // Listed in the order the checks run. In the case that breaks the most checks, the text is
        // 11 + 180 = 191 units long; the empty-rewrite message cannot join the others, since it
        // needs another action and no text.
        std::vector<std::string> messages;
    } cases[] = {
        {"clean rewrite", resultOf("rewrite", "门店服务热情，维修及时"), {}},
        {"blank with text", resultOf("blank", " 有字 "), {"排除项不应包含改写文字"}},
        {"blank without text", resultOf("blank", " \u3000"), {}},
        {"rewrite without text", resultOf("rewrite", "\u3000\t"), {"改写结果为空"}},
        {"review without text", resultOf("review", ""), {}},
        {"ascii question mark", resultOf("review", "能否快一点?"), {"仍包含疑问句"}},
        {"full-width question mark", resultOf("rewrite", "能否快一点？"), {"仍包含疑问句"}},
        {"process phrase", resultOf("rewrite", "用户反馈等待时间长"), {"仍包含过程性套话"}},
        {"another process phrase", resultOf("rewrite", "辛苦老师跟进"), {"仍包含过程性套话"}},
        {"maker shipping", resultOf("rewrite", "配件需等待厂家发货"), {"仍包含厂家配件表述"}},
        {"maker reply", resultOf("rewrite", "还在等待厂家回复"), {"仍包含厂家配件表述"}},
        {"maker ships", resultOf("rewrite", "由厂家发货后安装"), {"仍包含厂家配件表述"}},
        {"waiting for the maker alone", resultOf("rewrite", "等待厂家确认方案"), {}},
        {"low confidence", resultOf("rewrite", "好", 0.849), {"置信度较低"}},
        {"the threshold passes", resultOf("rewrite", "好", 0.85), {}},
        {"everything at once",
         resultOf("blank", "客服告知等待厂家回复？" + repeat("字", 180), 0.2),
         {"排除项不应包含改写文字", "仍包含疑问句", "仍包含过程性套话", "仍包含厂家配件表述", "结果超过180字",
          "置信度较低"}},
        {"question and process phrase, in order", resultOf("rewrite", "用户表示能不能快点?"),
         {"仍包含疑问句", "仍包含过程性套话"}},
        {"an unknown action", resultOf("later", ""), {}},
    };
    // EXPECT_EQ lets the remaining cases run after a failure, and the label tells which one
    // failed.
    for (const auto& c : cases) EXPECT_EQ(hardCheckViolations(c.result), c.messages) << c.what;
}

// Lengths in UTF-16 code units of the trimmed text: a character beyond the
// Basic Multilingual Plane counts two; surrounding spaces do not count.
TEST(HardChecks, LengthLimit) {
    // The limit itself passes because the check asks for more than 180: 90 emoji make 180 units,
    // 91 make 182.
    const struct {
        std::string text;
        bool tooLong;
    } cases[] = {
        {repeat("好", 180), false},
        {repeat("好", 181), true},
        {repeat("a", 181), true},
        {"  " + repeat("好", 180) + "\u3000 ", false},
        {repeat("好", 178) + "\U0001F600", false},  // 178 + 2
        {repeat("好", 179) + "\U0001F600", true},   // 179 + 2
        {repeat("\U0001F600", 90), false},
        {repeat("\U0001F600", 91), true},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> messages = hardCheckViolations(resultOf("rewrite", c.text));
        // The whole list is compared, so each text must also break no other check.
        EXPECT_EQ(messages, c.tooLong ? std::vector<std::string>{"结果超过180字"} : std::vector<std::string>{})
            << opinionTextLength(c.text);
    }
    EXPECT_EQ(opinionTextLength(""), 0u);
    // The count itself does not trim: 1 + 1 + 1 + 2 + 1 = 6. Trimming happens in
    // hardCheckViolations before it measures.
    EXPECT_EQ(opinionTextLength(" a好\U0001F600 "), 6u);
}

// The change is applied, the warnings are the checks' alone, and nothing
// else moves: the selection changes only where the change sets it, and what
// the service sent (its violations, the members the client does not use)
// stays with the row.
TEST(HardChecks, UpdateAppliesTheChangeAndRechecks) {
    // The service's warning is one that no check produces, so it can vanish from the error only by
    // being replaced.
    OpinionResult fromService = resultOf("rewrite", "门店服务好");
    fromService.violations = std::vector<std::string>{"服务报告的问题"};
    fromService.error = "服务报告的问题";
    fromService.selected = true;
    fromService.extra = {{"model", "\"m3\""}};
    const struct {
        const char* what;
        OpinionResult row;
        OpinionChange change;
        std::string action;
        std::string text;
        bool selected;
        std::string error;
    } cases[] = {
        {"a tick alone clears the service's warning that no check covers", fromService, tickedChange(true),
         "rewrite", "门店服务好", true, ""},
        {"clearing the text keeps the action and the tick, and says so", fromService, textEditedChange(" \u3000"),
         "rewrite", " \u3000", true, "改写结果为空"},
        {"typing into an excluded row makes it a rewrite, unticked", resultOf("blank", ""),
         textEditedChange(" 新的意见 "), "rewrite", " 新的意见 ", false, ""},
        {"excluding empties the text and unticks", fromService, excludedChange(), "blank", "", false, ""},
        {"review keeps the text and unticks", fromService, reviewChange(), "review", "门店服务好", false, ""},
        {"a low confidence shows after any change, a tick included, and the row can still be ticked",
         resultOf("review", "好", 0.5), tickedChange(true), "review", "好", true, "置信度较低"},
        {"several warnings are joined by the full-width semicolon", resultOf("rewrite", "好"),
         textEditedChange("用户表示能否快点？"), "rewrite", "用户表示能否快点？", false, "仍包含疑问句；仍包含过程性套话"},
        {"every field of a change at once", resultOf("rewrite", "a"), OpinionChange{"review", "b", true}, "review", "b",
         true, ""},
    };
    for (const auto& c : cases) {
        // Starting from the input row and overwriting four fields makes the comparison cover the
        // untouched ones too, such as the service's violations.
        OpinionResult expected = c.row;
        expected.action = c.action;
        expected.rewrittenText = c.text;
        expected.selected = c.selected;
        expected.error = c.error;
        EXPECT_EQ(updateOpinionResult(c.row, c.change), expected) << c.what;
    }
}

}  // namespace
}  // namespace corvana
