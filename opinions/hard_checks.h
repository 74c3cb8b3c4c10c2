#pragma once
// The fixed checks that every reviewed row is held to after each change, the
// rules they stand for as the screen states them, and the change of a row by
// its card.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "opinions/opinion_records.h"

namespace corvana {

// The longest text that passes, and a text's length as the checks and the
// card's counter count it: in UTF-16 code units, as a browser does (a
// character beyond the Basic Multilingual Plane counts two).
inline constexpr std::size_t OPINION_MAX_TEXT_LENGTH = 180;
std::size_t opinionTextLength(std::string_view text);

// The messages of every check the row breaks, in the checks' order.
std::vector<std::string> hardCheckViolations(const OpinionResult& result);

// The fixed rules the screen lists beside the import: what the rewrite
// service is asked to keep to, and what the checks above hold every row to
// (process phrases, questions, the length and the confidence).
inline constexpr std::array<std::string_view, 5> OPINION_RULES = {
    "排除纯车辆、OTA、厂家建议",
    "保留门店服务、维修质量和配件等待",
    "删除客服过程与\u201C用户表示\u201D等套话",
    "疑问句改建议，没有建议时谨慎补充",
    "低置信度、超长或违规结果转人工复核",
};

// A change made on a result card; fields left empty are not changed.
struct OpinionChange {
    std::optional<std::string> action;
    std::optional<std::string> rewrittenText;
    std::optional<bool> selected;
};

// The row with the change applied and its warnings recomputed by the checks
// (joined by "；", empty when none applies).
OpinionResult updateOpinionResult(OpinionResult result, const OpinionChange& change);

// The changes a result card makes:
// the text field's text exactly as typed; the action becomes "rewrite" when
// the text is not empty after trimming, and stays as it was otherwise;
OpinionChange textEditedChange(std::string text);
// the tick box " 写入CSV";
OpinionChange tickedChange(bool selected);
// "排除并留空": excluded, no text, not written;
OpinionChange excludedChange();
// "标记待复核": a person must decide; not written, the text stays.
OpinionChange reviewChange();

}  // namespace corvana
