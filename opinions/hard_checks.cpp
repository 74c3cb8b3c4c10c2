// The fixed checks of a reviewed row and the changes of its card.
#include "opinions/hard_checks.h"

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

#include "intake/text.h"

namespace corvana {

namespace {

constexpr std::string_view WARNING_SEPARATOR = "；";
constexpr double MIN_CONFIDENCE = 0.85;

// Words of the call itself, which have no place in the customer's opinion.
constexpr std::array<std::string_view, 9> PROCESS_PHRASES = {
    "用户表示", "用户反馈", "客服表示", "客服告知", "客服安抚", "坐席表示", "坐席告知", "辛苦老师", "无需反馈"};
// Waiting on the maker for parts: "等待厂家" followed by 发货 or 回复, or 厂家发货 anywhere.
constexpr std::array<std::string_view, 3> MAKER_PARTS_PHRASES = {"等待厂家发货", "等待厂家回复", "厂家发货"};

bool containsAny(std::string_view text, const auto& phrases) {
    for (const std::string_view phrase : phrases) {
        if (contains(text, phrase)) return true;
    }
    return false;
}

}  // namespace

std::size_t opinionTextLength(std::string_view text) {
    std::size_t length = 0;
    for (std::size_t i = 0; i < text.size();) length += nextCodePoint(text, i) > 0xFFFF ? 2 : 1;
    return length;
}

std::vector<std::string> hardCheckViolations(const OpinionResult& result) {
    const std::string_view t = trim(result.rewrittenText);
    std::vector<std::string> messages;
    if (result.action == OPINION_ACTION_BLANK && !t.empty()) messages.emplace_back("排除项不应包含改写文字");
    if (result.action == OPINION_ACTION_REWRITE && t.empty()) messages.emplace_back("改写结果为空");
    if (contains(t, "?") || contains(t, "？")) messages.emplace_back("仍包含疑问句");
    if (containsAny(t, PROCESS_PHRASES)) messages.emplace_back("仍包含过程性套话");
    if (containsAny(t, MAKER_PARTS_PHRASES)) messages.emplace_back("仍包含厂家配件表述");
    if (opinionTextLength(t) > OPINION_MAX_TEXT_LENGTH) {
        messages.emplace_back("结果超过" + std::to_string(OPINION_MAX_TEXT_LENGTH) + "字");
    }
    if (result.confidence < MIN_CONFIDENCE) messages.emplace_back("置信度较低");
    return messages;
}

OpinionResult updateOpinionResult(OpinionResult result, const OpinionChange& change) {
    if (change.action) result.action = *change.action;
    if (change.rewrittenText) result.rewrittenText = *change.rewrittenText;
    if (change.selected) result.selected = *change.selected;
    // From the first change on, the row's warnings are the checks' alone.
    result.error = join(hardCheckViolations(result), WARNING_SEPARATOR);
    return result;
}

OpinionChange textEditedChange(std::string text) {
    OpinionChange change;
    if (!trim(text).empty()) change.action = std::string(OPINION_ACTION_REWRITE);
    change.rewrittenText = std::move(text);
    return change;
}

OpinionChange tickedChange(bool selected) {
    OpinionChange change;
    change.selected = selected;
    return change;
}

OpinionChange excludedChange() { return {std::string(OPINION_ACTION_BLANK), std::string(), false}; }

OpinionChange reviewChange() { return {std::string(OPINION_ACTION_REVIEW), std::nullopt, false}; }

}  // namespace corvana
