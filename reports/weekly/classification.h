#pragma once
// The seven problem categories of the weekly reports and the rule cascade
// that sorts an after-sales follow-up row into one of them from its problem
// tag and the customer's remark.
#include <array>
#include <cstddef>
#include <string_view>

#include "intake/csv_table.h"

namespace corvana {

// Fixed order: the category counts and the bar chart follow it.
inline constexpr std::array<std::string_view, 7> FEEDBACK_CATEGORIES = {
    "质量问题", "意见/建议", "销售服务", "售后服务", "交付服务", "活动咨询", "功能使用",
};

// Keywords of a question about how to use a function.
inline constexpr std::array<std::string_view, 10> FUNCTION_USE_KEYWORDS = {
    "功能使用", "使用咨询", "操作",     "设置",     "推送时间",
    "如何使用", "怎么使用", "蓝牙连接", "流量订阅", "产品咨询",
};

// Keywords of a fault.
inline constexpr std::array<std::string_view, 13> FAULT_KEYWORDS = {
    "故障", "异常", "异响",   "失灵",   "黑屏", "花屏",    "漏水",
    "破损", "不制冷", "不制热", "续航", "电耗", "维修质量",
};

// True when the text holds a function-use keyword and no fault keyword.
bool passesFunctionUseTest(std::string_view text);

// One of FEEDBACK_CATEGORIES for a tag and a remark (both trimmed here).
// Never fails; the result points into FEEDBACK_CATEGORIES.
std::string_view classifyAfterSalesFeedback(std::string_view tag, std::string_view remark);

// The same for one row of an after-sales call list; a missing column reads
// as empty text. Resolves the two columns on every call: loops over many
// rows resolve them once and use the overload above.
std::string_view classifyAfterSalesFeedback(const CsvTable& table, std::size_t row);

}  // namespace corvana
