#pragma once
// The seven problem categories of the weekly reports and the rule cascade
// that sorts an after-sales follow-up row into one of them from its problem
// tag and the customer's remark.
#include <array>
#include <string_view>

namespace corvana {

// Fixed order: the category counts and the bar chart follow it.
inline constexpr std::array<std::string_view, 7> FEEDBACK_CATEGORIES = {
    "质量问题", "意见/建议", "销售服务", "售后服务", "交付服务", "活动咨询", "功能使用",
};

// One of FEEDBACK_CATEGORIES for an after-sales row's problem tag and the
// customer's remark (both trimmed here). Never fails; the result points into
// FEEDBACK_CATEGORIES.
std::string_view classifyAfterSalesFeedback(std::string_view tag, std::string_view remark);

}  // namespace corvana
