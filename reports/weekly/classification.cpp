#include "reports/weekly/classification.h"

#include <array>
#include <initializer_list>

#include "intake/text.h"

namespace corvana {

namespace {

constexpr std::string_view QUALITY = FEEDBACK_CATEGORIES[0];
constexpr std::string_view SUGGESTION = FEEDBACK_CATEGORIES[1];
constexpr std::string_view SALES = FEEDBACK_CATEGORIES[2];
constexpr std::string_view AFTER_SALES = FEEDBACK_CATEGORIES[3];
constexpr std::string_view DELIVERY = FEEDBACK_CATEGORIES[4];
constexpr std::string_view CAMPAIGN = FEEDBACK_CATEGORIES[5];
constexpr std::string_view FUNCTION_USE = FEEDBACK_CATEGORIES[6];

constexpr std::string_view VEHICLE_FUNCTION_PREFIX = "车辆功能/故障";

// Keywords of a question about how to use a function.
constexpr std::array<std::string_view, 10> FUNCTION_USE_KEYWORDS = {
    "功能使用", "使用咨询", "操作",     "设置",     "推送时间",
    "如何使用", "怎么使用", "蓝牙连接", "流量订阅", "产品咨询",
};

// Keywords of a fault.
constexpr std::array<std::string_view, 13> FAULT_KEYWORDS = {
    "故障", "异常", "异响",   "失灵",   "黑屏", "花屏",    "漏水",
    "破损", "不制冷", "不制热", "续航", "电耗", "维修质量",
};

template <typename List>
bool containsAny(std::string_view text, const List& keywords) {
    for (std::string_view k : keywords) {
        if (contains(text, k)) return true;
    }
    return false;
}

bool containsAny(std::string_view text, std::initializer_list<std::string_view> keywords) {
    return containsAny<std::initializer_list<std::string_view>>(text, keywords);
}

bool startsWithAny(std::string_view text, std::initializer_list<std::string_view> prefixes) {
    for (std::string_view p : prefixes) {
        if (startsWith(text, p)) return true;
    }
    return false;
}

// Length in bytes of the line break that starts at s[i] (LF, CR, U+2028,
// U+2029), or 0.
std::size_t lineBreakAt(std::string_view s, std::size_t i) {
    if (s[i] == '\n' || s[i] == '\r') return 1;
    // U+2028 and U+2029 are E2 80 A8 and E2 80 A9.
    if (s.size() - i >= 3 && s[i] == '\xE2' && s[i + 1] == '\x80' &&
        (s[i + 2] == '\xA8' || s[i + 2] == '\xA9')) {
        return 3;
    }
    return 0;
}

// "希望" followed, later on the same line, by a word that asks for something
// to be added or improved.
bool hasWishOnOneLine(std::string_view remark) {
    constexpr std::string_view WISH = "希望";
    static constexpr std::array<std::string_view, 5> REQUESTS = {"新增", "增设", "开设", "优化", "改善"};
    std::size_t lineStart = 0;
    while (lineStart <= remark.size()) {
        std::size_t lineEnd = lineStart;
        std::size_t breakLength = 0;
        while (lineEnd < remark.size() && (breakLength = lineBreakAt(remark, lineEnd)) == 0) ++lineEnd;
        const std::string_view line = remark.substr(lineStart, lineEnd - lineStart);
        const std::size_t wish = line.find(WISH);
        if (wish != std::string_view::npos &&
            containsAny(line.substr(wish + WISH.size()), REQUESTS)) {
            return true;
        }
        if (lineEnd >= remark.size()) break;
        lineStart = lineEnd + breakLength;
    }
    return false;
}

// True when the text holds a function-use keyword and no fault keyword.
bool passesFunctionUseTest(std::string_view text) {
    return containsAny(text, FUNCTION_USE_KEYWORDS) && !containsAny(text, FAULT_KEYWORDS);
}

}  // namespace

std::string_view classifyAfterSalesFeedback(std::string_view tag, std::string_view remark) {
    tag = trim(tag);
    remark = trim(remark);

    // The tag decides first; only a tag without a known prefix leaves the
    // decision to the remark.
    if (startsWith(tag, "活动相关")) return CAMPAIGN;
    if (startsWith(tag, "交付相关")) return DELIVERY;
    if (startsWith(tag, "销售相关")) return SALES;
    if (startsWithAny(tag, {"其他建议", "智舱建议"})) return SUGGESTION;
    if (startsWithAny(tag, {"售后", "权益相关"})) return AFTER_SALES;
    if (startsWith(tag, VEHICLE_FUNCTION_PREFIX)) {
        // The prefix itself names a fault, so only what follows it is tested.
        std::string_view rest = tag.substr(VEHICLE_FUNCTION_PREFIX.size());
        if (startsWith(rest, "-")) rest.remove_prefix(1);
        return passesFunctionUseTest(rest) ? FUNCTION_USE : QUALITY;
    }
    if (startsWithAny(tag, {"社区相关", "智选商城"})) {
        return containsAny(tag, {"活动", "原石", "兑换"}) ? CAMPAIGN : FUNCTION_USE;
    }

    if (containsAny(remark, {"活动", "生日", "原石", "兑换"})) return CAMPAIGN;
    if (containsAny(remark, {"交付", "提车"})) return DELIVERY;
    if (containsAny(remark, {"销售", "购车", "补贴", "车价", "优惠", "购车权益", "承诺"})) return SALES;
    if (contains(remark, "建议") || hasWishOnOneLine(remark)) return SUGGESTION;
    if (containsAny(remark, {"保养", "维修", "售后", "服务中心", "工时费", "保险", "质保", "取送车", "代步车"})) {
        return AFTER_SALES;
    }
    if (passesFunctionUseTest(remark)) return FUNCTION_USE;
    if (containsAny(remark, FAULT_KEYWORDS)) return QUALITY;
    return AFTER_SALES;
}

}  // namespace corvana
