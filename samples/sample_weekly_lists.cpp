// Each day has its follow-ups, due seven days after the delivery or the
// service visit. Most are reached and give a score, mostly 5. The issues
// (complaints and feedback, each with a ticket) follow a fixed rotation:
// every day carries two of them, so any seven days in a row carry all
// fourteen issue texts of a list, which reach every one of the seven
// feedback categories. A reached customer without an issue now and then
// leaves a word of praise, one in twenty a text that the export quotes (a
// half-width comma, words in double quotes, a second line). The statistics
// count each day's calls of the list.
#include "samples/sample_weekly_lists.h"

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "intake/recognition.h"
#include "samples/sample_support.h"

namespace corvana::sample {

namespace {

// A complaint or a piece of feedback: the score, the problem tag and the
// customer's remark, and the category.
struct Issue {
    std::string_view score;
    std::string_view tag;
    std::string_view remark;
    std::string_view category;  // the delivery list's column; the after-sales list has none, it is classified
};

// Two per category: the first seven and the last seven each follow the order
// of FEEDBACK_CATEGORIES. Four are complaints (scores 1 to 3).
constexpr std::array<Issue, 14> DELIVERY_ISSUES = {{
    {"3", "车辆功能/故障-漆面", "新车右后门有一处漆面划痕，交车时没注意到", "质量问题"},
    {"5", "其他建议-交付流程", "建议交车时多讲解一下辅助驾驶功能", "意见/建议"},
    {"1", "销售相关-价格争议", "刚提车就降价，销售说的价格保护没有兑现", "销售服务"},
    {"4", "售后-首保预约", "首保预约电话一直打不通", "售后服务"},
    {"2", "交付相关-交付延迟", "交车比约定晚了三天，也没有人提前通知", "交付服务"},
    {"5", "活动相关-提车礼", "提车礼包里的露营灯还没收到", "活动咨询"},
    {"5", "车辆功能/故障-手机钥匙", "手机钥匙不会设置，想请交付顾问再教一下", "功能使用"},
    {"4", "车辆功能/故障-异响", "中控台在颠簸路面偶尔有异响", "质量问题"},
    {"4", "智舱建议-车机", "希望车机能支持更多音乐格式", "意见/建议"},
    {"4", "销售相关-金融方案", "贷款方案和当时介绍的不太一样，想再确认一下", "销售服务"},
    {"2", "权益相关-充电桩安装", "充电桩安装师傅约了两次都没上门", "售后服务"},
    {"4", "交付相关-车辆清洁", "交车时车内有点脏，其他都满意", "交付服务"},
    {"5", "活动相关-老带新", "推荐朋友购车的积分什么时候到账", "活动咨询"},
    {"5", "车辆功能/故障-流量订阅", "车机流量套餐到期后怎么续订", "功能使用"},
}};

// Two per category, in the same order, each falling into its category by its
// problem tag or, without one, by its remark. Four are complaints (scores 1 to 3).
constexpr std::array<Issue, 14> AFTER_SALES_ISSUES = {{
    {"2", "车辆功能/故障-空调不制冷", "空调修了两次还是不制冷", "质量问题"},
    {"5", "其他建议-充电网络", "希望在高速服务区增设更多充电桩", "意见/建议"},
    {"1", "销售相关-价格争议", "提车一个月就降价，销售当时承诺保价", "销售服务"},
    {"2", "售后-服务态度", "前台态度冷淡，等了一个多小时没人接待", "售后服务"},
    {"3", "交付相关-交付延迟", "新车交付比约定晚了五天", "交付服务"},
    {"5", "活动相关-积分兑换", "积分兑换的充电券在哪里查看", "活动咨询"},
    {"4", "车辆功能/故障-蓝牙连接", "手机蓝牙连上后经常自动断开", "功能使用"},
    {"4", "", "行驶中底盘有异响，已经是第二次了", "质量问题"},
    {"5", "", "建议App里能看到维修进度", "意见/建议"},
    {"4", "", "购车时答应的充电桩补贴还没到账", "销售服务"},
    {"4", "", "保养预约要排一周，能不能快一点", "售后服务"},
    {"5", "", "提车时说好的脚垫没有送，交付顾问说后补", "交付服务"},
    {"4", "社区相关-原石兑换", "原石兑换的商品一直显示处理中", "活动咨询"},
    {"5", "", "导航的推送时间能不能自己设置", "功能使用"},
}};

struct Praise {
    std::array<std::string_view, 5> plain;
    std::array<std::string_view, 4> quoted;  // saved in quotes
};

const Praise DELIVERY_PRAISE{
    {"交付顾问讲解很仔细", "提车很顺利，满意", "交付仪式很用心", "整体满意", "车辆状态很好"},
    {"交付顾问讲解很仔细,提车很顺利", "整体满意,交付中心环境也不错", "交付仪式很用心，还送了\"车主礼包\"",
     "提车很顺利\r\n补充：交付中心停车很方便"}};
const Praise AFTER_SALES_PRAISE{
    {"维修很快，满意", "师傅很专业", "取送车很方便", "整体满意", "服务顾问沟通很耐心"},
    {"维修很快,师傅很专业", "取送车很方便,省了不少时间", "服务顾问说\"有事随时联系\"，很贴心",
     "整体满意\r\n补充：休息区的咖啡不错"}};

std::string_view praiseOf(Rng& rng, const Praise& praise) {
    const int r = rng.below(100);
    if (r < 6) return rng.pick(praise.quoted);
    if (r < 14) return rng.pick(praise.plain);
    return {};
}

// The score of a follow-up without an issue, mostly 5; "-" when the customer
// gave none.
std::string_view plainScore(Rng& rng) {
    const int r = rng.below(100);
    if (r < 78) return "5";
    if (r < 92) return "4";
    if (r < 96) return "3";
    if (r < 97) return "2";
    if (r < 98) return "1";
    return "-";
}

// One follow-up of a weekly call list.
struct Visit {
    Date due;
    const Place* place = nullptr;
    std::string orderNumber;
    std::string vin;
    std::string_view model;     // delivery only
    std::string deliveredAt;    // delivery only
    std::string firstCall;      // empty while not called
    std::string finalSuccess;   // empty while not reached; also the visit time
    std::string_view score;
    std::string_view remark;
    std::string_view tag;
    std::string_view category;  // delivery only
    std::string ticket;         // only for an issue
};

struct WeeklyListPlan {
    Stream visitStream;
    Stream statsStream;
    const std::array<Issue, 14>& issues;
    const Praise& praise;
    std::span<const Place> places;
    std::string_view orderPrefix;
};

const WeeklyListPlan DELIVERY_PLAN{Stream::deliveryVisits, Stream::deliveryStats, DELIVERY_ISSUES,
                                   DELIVERY_PRAISE, DELIVERY_STORES, "DO"};
const WeeklyListPlan AFTER_SALES_PLAN{Stream::afterSalesVisits, Stream::afterSalesStats, AFTER_SALES_ISSUES,
                                      AFTER_SALES_PRAISE, SERVICE_CENTRES, "SO"};

// The day's follow-ups. Every one but the last two of today has been called
// and most reach the customer; two reached ones, anywhere in the day, carry
// the day's issues of the rotation, and now and then another has one too.
std::vector<Visit> visitsOfDay(const WeeklyListPlan& plan, Date today, long long dayIndex, std::size_t rows) {
    const Date day = addDays(today, dayIndex + 1 - DAYS);
    Rng rng = rngFor(plan.visitStream, day);
    const int count = rowsOfDay(rng, rows, dayIndex, 9, 13);
    const int firstIssue = rng.below(count - 2);
    int secondIssue = rng.below(count - 3);
    if (secondIssue >= firstIssue) ++secondIssue;
    long long issuesSoFar = 0;
    std::vector<Visit> visits;
    for (int r = 0; r < count; ++r) {
        Visit v;
        v.due = day;
        v.place = &rng.pick(plan.places);
        v.vin = vehicleNumber(rng);
        v.model = rng.pick(MODELS);
        const Date delivered = addDays(day, -7);
        v.deliveredAt = timestamp(delivered, rng.between(10 * 60, 18 * 60), rng.below(60));
        v.orderNumber = recordNumber(plan.orderPrefix, delivered, rng.between(1, 9999), 4);
        const bool issue = r == firstIssue || r == secondIssue;
        if (day == today && !issue && r >= count - 2) {
            visits.push_back(std::move(v));
            continue;
        }
        const int minute = rng.between(9 * 60, 20 * 60);
        v.firstCall = timestamp(day, minute, rng.below(60));
        if (!issue && rng.chance(14)) {  // not reached
            visits.push_back(std::move(v));
            continue;
        }
        v.finalSuccess = timestamp(day, minute + rng.between(3, 12), rng.below(60));
        const Issue* it = nullptr;
        if (issue) {
            it = &plan.issues[static_cast<std::size_t>(floorMod(2 * day.days() + issuesSoFar++, 14))];
        } else if (rng.chance(3)) {
            it = &rng.pick(plan.issues);
        }
        if (it) {
            v.score = it->score;
            v.tag = it->tag;
            v.remark = it->remark;
            v.category = it->category;
            v.ticket = recordNumber("GD", day, rng.between(1, 9999), 4);
        } else {
            v.score = plainScore(rng);
            v.remark = praiseOf(rng, plan.praise);
        }
        visits.push_back(std::move(v));
    }
    return visits;
}

// The day's row of the statistics: the outbound calls and the connected ones
// (STATS_HEADERS), then the connection rate as the dashboard prints it. A
// day's connected calls are its reached customers and a few conversations
// that ended without a survey; its outbound calls add the retries.
std::vector<std::string> statsRow(const WeeklyListPlan& plan, const std::vector<Visit>& visits, Date day) {
    Rng rng = rngFor(plan.statsStream, day);
    int reached = 0, called = 0;
    for (const Visit& v : visits) {
        called += v.firstCall.empty() ? 0 : 1;
        reached += v.finalSuccess.empty() ? 0 : 1;
    }
    const int connected = reached + rng.below(3);
    const int outbound = connected + (called - reached) * 2 + connected * rng.between(30, 60) / 100;
    const int permille = outbound == 0 ? 0 : (connected * 2000 + outbound) / (2 * outbound);  // rounded
    return {formatIsoDate(day), std::to_string(outbound), std::to_string(connected),
            std::to_string(permille / 10) + "." + std::to_string(permille % 10) + "%"};
}

// The call list and the statistics, a day at a time; `detailRow` gives a
// visit's cells in the order of `detailHeaders`.
template <std::size_t N, class DetailRow>
WeeklyCsv weeklyCsv(const WeeklyListPlan& plan, Date today, std::size_t rows,
                    const std::array<std::string_view, N>& detailHeaders, DetailRow detailRow) {
    std::vector<std::string> statsHeaders(STATS_HEADERS.begin(), STATS_HEADERS.end());
    statsHeaders.emplace_back("外呼接通率");
    CsvText stats(statsHeaders);
    CsvText details({detailHeaders.begin(), detailHeaders.end()});
    for (long long d = 0; d < DAYS; ++d) {
        const std::vector<Visit> visits = visitsOfDay(plan, today, d, rows);
        for (const Visit& v : visits) details.addRow(detailRow(v));
        stats.addRow(statsRow(plan, visits, addDays(today, d + 1 - DAYS)));
    }
    return {stats.take(), details.take()};
}

}  // namespace

WeeklyCsv deliveryWeeklyCsv(Date today, std::size_t rows) {
    return weeklyCsv(DELIVERY_PLAN, today, rows, DELIVERY_DETAIL_HEADERS, [](const Visit& v) {
        return std::vector<std::string>{
            // In the order of DELIVERY_DETAIL_HEADERS.
            v.orderNumber,                   // 订单编号
            v.deliveredAt,                   // 交付时间
            std::string(v.model),            // 车型
            v.vin,                           // VIN
            std::string(v.place->code),      // 交付门店编码
            v.finalSuccess,                  // 实际回访时间
            v.firstCall,                     // 首呼时间
            v.finalSuccess,                  // 最终成功回访时间
            std::string(v.score),            // Q2用户整体服务打分
            std::string(v.remark),           // Q12备注/其他建议意见
            std::string(v.tag),              // 问题标签
            std::string(v.category),         // 用户问题分类
            v.ticket,                        // 客服工单号(新建）
            std::string(v.place->name),      // 门店名称映射
            std::string(v.place->region),    // 大区总映射
            std::string(v.place->district),  // FMC映射
        };
    });
}

WeeklyCsv afterSalesWeeklyCsv(Date today, std::size_t rows) {
    return weeklyCsv(AFTER_SALES_PLAN, today, rows, AFTER_SALES_DETAIL_HEADERS, [](const Visit& v) {
        return std::vector<std::string>{
            // In the order of AFTER_SALES_DETAIL_HEADERS.
            std::string(v.place->code),      // 服务中心代码
            v.orderNumber,                   // 服务订单号
            v.vin,                           // 车辆唯一识别代码
            std::string(v.score),            // Q1用户整体服务打分
            std::string(v.remark),           // Q9备注/用户其他的意见和建议
            std::string(v.tag),              // 问题标签
            v.ticket,                        // 客服工单号(新建）
            std::string(v.place->name),      // 门店简称映射
            std::string(v.place->region),    // 大区总映射
            std::string(v.place->district),  // FMC映射
            v.finalSuccess.empty() ? std::string() : formatIsoDate(v.due),  // 实际回访日期
        };
    });
}

}  // namespace corvana::sample
