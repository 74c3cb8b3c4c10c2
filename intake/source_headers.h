#pragma once
// The column names of every source file, each spelled once: the recognition
// checks and the figure readers name columns through these constants only.
// They are compared as exact texts, as the exports write them.
#include <array>
#include <string_view>
#include <vector>

namespace corvana {

// ---- roster ------------------------------------------------------------------
// Besides the names, one column per day, headed like "11月3日".
inline constexpr std::string_view ROSTER_NAME_HEADER = "姓名";

// ---- call lists (the five daily lists; the delivery list has the first two) ------
inline constexpr std::string_view AGENT_HEADER = "回访人";
inline constexpr std::string_view FINAL_SUCCESS_TIME_HEADER = "最终成功回访时间";

// The first call attempt's time; the delivery list has it too.
inline constexpr std::string_view FIRST_CALL_TIME_HEADER = "首呼时间";

// A call attempt: its time column, under its long or its short name, and its
// result column (source_headers.cpp names them all).
struct CallAttemptColumns {
    std::vector<std::string_view> time;    // alternatives, in order
    std::vector<std::string_view> result;  // alternatives, in order
};

using AttemptSet = std::vector<CallAttemptColumns>;

// The first two, three or four attempts, in order.
extern const AttemptSet TWO_ATTEMPTS;
extern const AttemptSet THREE_ATTEMPTS;
extern const AttemptSet FOUR_ATTEMPTS;

// ---- statistics table (weekly) ---------------------------------------------------
inline constexpr std::string_view STATS_DATE_HEADER = "日期";
inline constexpr std::string_view STATS_OUTBOUND_HEADER = "外呼量";
inline constexpr std::string_view STATS_CONNECTED_HEADER = "外呼接通量";

inline constexpr std::array<std::string_view, 3> STATS_HEADERS{STATS_DATE_HEADER, STATS_OUTBOUND_HEADER,
                                                               STATS_CONNECTED_HEADER};

// ---- both weekly call lists --------------------------------------------------------
inline constexpr std::string_view PROBLEM_TAG_HEADER = "问题标签";
// Opens with an ASCII parenthesis and closes with a full-width one.
inline constexpr std::string_view TICKET_HEADER = "客服工单号(新建）";
inline constexpr std::string_view REGION_HEADER = "大区总映射";
inline constexpr std::string_view DISTRICT_HEADER = "FMC映射";

// ---- delivery call list (weekly) ---------------------------------------------------
inline constexpr std::string_view DELIVERY_ORDER_NO_HEADER = "订单编号";
inline constexpr std::string_view DELIVERED_AT_HEADER = "交付时间";
inline constexpr std::string_view MODEL_HEADER = "车型";
inline constexpr std::string_view DELIVERY_VIN_HEADER = "VIN";
inline constexpr std::string_view DELIVERY_STORE_CODE_HEADER = "交付门店编码";
inline constexpr std::string_view DELIVERY_VISIT_DATE_HEADER = "实际回访时间";
inline constexpr std::string_view DELIVERY_SCORE_HEADER = "Q2用户整体服务打分";
inline constexpr std::string_view DELIVERY_REMARK_HEADER = "Q12备注/其他建议意见";
inline constexpr std::string_view PROBLEM_CATEGORY_HEADER = "用户问题分类";
inline constexpr std::string_view DELIVERY_STORE_NAME_HEADER = "门店名称映射";

inline constexpr std::array<std::string_view, 16> DELIVERY_DETAIL_HEADERS{
    DELIVERY_ORDER_NO_HEADER,   DELIVERED_AT_HEADER,        MODEL_HEADER,
    DELIVERY_VIN_HEADER,        DELIVERY_STORE_CODE_HEADER, DELIVERY_VISIT_DATE_HEADER,
    FIRST_CALL_TIME_HEADER,     FINAL_SUCCESS_TIME_HEADER,  DELIVERY_SCORE_HEADER,
    DELIVERY_REMARK_HEADER,     PROBLEM_TAG_HEADER,         PROBLEM_CATEGORY_HEADER,
    TICKET_HEADER,              DELIVERY_STORE_NAME_HEADER, REGION_HEADER,
    DISTRICT_HEADER};

// ---- after-sales call list (weekly) ------------------------------------------------
inline constexpr std::string_view SERVICE_CENTER_CODE_HEADER = "服务中心代码";
inline constexpr std::string_view SERVICE_ORDER_NO_HEADER = "服务订单号";
inline constexpr std::string_view AFTER_SALES_VIN_HEADER = "车辆唯一识别代码";
inline constexpr std::string_view AFTER_SALES_SCORE_HEADER = "Q1用户整体服务打分";
inline constexpr std::string_view AFTER_SALES_REMARK_HEADER = "Q9备注/用户其他的意见和建议";
inline constexpr std::string_view AFTER_SALES_STORE_NAME_HEADER = "门店简称映射";
inline constexpr std::string_view AFTER_SALES_VISIT_DATE_HEADER = "实际回访日期";

inline constexpr std::array<std::string_view, 11> AFTER_SALES_DETAIL_HEADERS{
    SERVICE_CENTER_CODE_HEADER, SERVICE_ORDER_NO_HEADER,       AFTER_SALES_VIN_HEADER,
    AFTER_SALES_SCORE_HEADER,   AFTER_SALES_REMARK_HEADER,     PROBLEM_TAG_HEADER,
    TICKET_HEADER,              AFTER_SALES_STORE_NAME_HEADER, REGION_HEADER,
    DISTRICT_HEADER,            AFTER_SALES_VISIT_DATE_HEADER};

}  // namespace corvana
