// The sample files: a roster of the current month, and five weeks of
// follow-ups on every call list and of daily statistics, ending today.
//
// Every table draws each day's rows from a random stream of its own for that
// day, so a day's rows do not depend on which day is today; only today's
// rows, some of which are still waiting for their call, and calls that would
// fall after today differ. The issues (complaints and feedback) follow a
// fixed rotation: every day carries two of them, and any seven days in a row
// carry all fourteen of a call list's issue texts, which reach every one of
// the seven feedback categories.
#include "workbench/sample_files.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "intake/gb18030_encoder.h"
#include "intake/recognition.h"
#include "output/csv_writer.h"
#include "reports/daily/call_stats.h"

namespace corvana {

namespace {

// Column names that the rules read and that are not exported as constants.
constexpr std::string_view NAME_HEADER = "姓名";
constexpr std::string_view AGENT_HEADER = "回访人";
constexpr std::string_view FINAL_SUCCESS_HEADER = "最终成功回访时间";

constexpr std::string_view UTF8_BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// Every call list and statistics table covers the last five weeks, today included.
constexpr long long DAYS = 35;

// ---- random numbers ---------------------------------------------------------

constexpr std::uint64_t SEED = 0x43565253414D504Cull;

// splitmix64; the ranges below are formed by remainders, so both builds give
// the same numbers.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    int between(int low, int high) { return low + below(high - low + 1); }  // both included
    bool chance(int percent) { return below(100) < percent; }
    template <class List>
    const auto& pick(const List& list) {
        return list[static_cast<std::size_t>(below(static_cast<int>(std::size(list))))];
    }

private:
    std::uint64_t state_;
};

// The streams: one per table (and per staff member for the shifts), each
// restarted for every day.
enum class Stream : std::uint64_t {
    shifts = 1,
    dailyLines = 16,  // + the line's index in DAILY_LINES
    deliveryVisits = 32,
    afterSalesVisits,
    deliveryStats,
    afterSalesStats,
};

Rng rngFor(Stream stream, Date day, std::uint64_t part = 0) {
    return Rng(SEED ^ (static_cast<std::uint64_t>(stream) << 48) ^ (part << 32) ^
               static_cast<std::uint64_t>(day.days()));
}

// ---- cells ------------------------------------------------------------------

std::string twoDigits(int n) { return {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)}; }

// 20251103
std::string compactDate(Date day) {
    return std::to_string(day.year()) + twoDigits(day.month()) + twoDigits(day.day());
}

// 2025-11-03 14:05:09, as the ticketing system exports a time.
std::string timestamp(Date day, int minuteOfDay, int second) {
    return formatIsoDate(day) + " " + twoDigits(minuteOfDay / 60) + ":" + twoDigits(minuteOfDay % 60) + ":" +
           twoDigits(second);
}

// A prefix, the day and a serial number: JF20251103007.
std::string recordNumber(std::string_view prefix, Date day, int serial, int width) {
    std::string digits = std::to_string(serial);
    if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    return std::string(prefix) + compactDate(day) + digits;
}

// A vehicle identification number: 17 characters, without I, O and Q after the maker's code.
std::string vin(Rng& rng) {
    constexpr std::string_view LETTERS = "ABCDEFGHJKLMNPRSTUVWXYZ0123456789";
    std::string v = "LRQ";
    for (int i = 0; i < 8; ++i) v.push_back(LETTERS[static_cast<std::size_t>(rng.below(static_cast<int>(LETTERS.size())))]);
    for (int i = 0; i < 6; ++i) v.push_back(static_cast<char>('0' + rng.below(10)));
    return v;
}

// ---- the staff and their shifts ------------------------------------------

enum class Team { delivery, afterSales, special };

struct StaffMember {
    std::string_view id;
    std::string_view name;
    Team team;
};

constexpr std::array<std::string_view, 3> TEAM_NAMES = {"交付组", "售后组", "专项组"};

constexpr std::array<StaffMember, 20> STAFF = {{
    {"K1001", "王晓雯", Team::delivery},   {"K1002", "李嘉怡", Team::delivery},
    {"K1003", "张梓涵", Team::delivery},   {"K1004", "刘思远", Team::delivery},
    {"K1005", "陈雨桐", Team::delivery},   {"K1006", "杨佳琪", Team::delivery},
    {"K1007", "赵一鸣", Team::delivery},   {"K1008", "黄若曦", Team::delivery},
    {"K2001", "周子轩", Team::afterSales}, {"K2002", "吴欣悦", Team::afterSales},
    {"K2003", "徐浩然", Team::afterSales}, {"K2004", "孙婧", Team::afterSales},
    {"K2005", "胡可欣", Team::afterSales}, {"K2006", "朱俊杰", Team::afterSales},
    {"K2007", "高雅婷", Team::afterSales}, {"K2008", "林书瑶", Team::afterSales},
    {"K3001", "何宇航", Team::special},    {"K3002", "郭晨曦", Team::special},
    {"K3003", "马诗琪", Team::special},    {"K3004", "罗文博", Team::special},
}};

struct Shift {
    std::string_view cell;  // as the roster writes it
    int startMinute = 0;
    int endMinute = 0;  // 0: a day off
    bool working() const { return endMinute > 0; }
};

// The shift names stand in front of the time ranges: a time range is what
// makes a cell a working day.
constexpr Shift EARLY_SHIFT{"早班0830-1730", 8 * 60 + 30, 17 * 60 + 30};
constexpr Shift LATE_SHIFT{"晚班1130-2030", 11 * 60 + 30, 20 * 60 + 30};
constexpr std::array<std::string_view, 3> LEAVE_CELLS = {"调休", "年假", "事假"};

long long floorMod(long long a, long long n) { return (a % n + n) % n; }

// Two rest days a week, staggered over the staff; now and then a day of
// leave; early and late shifts change weekly.
Shift shiftOf(std::size_t staff, Date day) {
    const auto s = static_cast<long long>(staff);
    if (floorMod(day.days() + s * 3, 7) < 2) return {"休"};
    Rng rng = rngFor(Stream::shifts, day, staff);
    if (rng.chance(4)) return {rng.pick(LEAVE_CELLS)};
    const long long week = (day.days() - floorMod(day.days(), 7)) / 7;
    return floorMod(s + week, 3) == 0 ? LATE_SHIFT : EARLY_SHIFT;
}

// A minute of the shift for a call, away from its very start and end.
int minuteInShift(Rng& rng, const Shift& shift) {
    return rng.between(shift.startMinute + 15, shift.endMinute - 30);
}

// The member of the given teams who takes a follow-up due on a day: one on
// shift, from the teams when possible.
std::size_t agentFor(Rng& rng, const std::vector<Team>& teams, Date day) {
    std::vector<std::size_t> onShift, anyOnShift;
    for (std::size_t i = 0; i < STAFF.size(); ++i) {
        if (!shiftOf(i, day).working()) continue;
        anyOnShift.push_back(i);
        for (const Team t : teams) {
            if (STAFF[i].team == t) onShift.push_back(i);
        }
    }
    if (!onShift.empty()) return rng.pick(onShift);
    if (!anyOnShift.empty()) return rng.pick(anyOnShift);
    return 0;
}

// ---- places and cars ---------------------------------------------------------

struct Place {
    std::string_view code;
    std::string_view name;
    std::string_view region;
    std::string_view district;
};

constexpr std::array<Place, 12> DELIVERY_STORES = {{
    {"SH0101", "上海浦东交付中心", "华东大区", "上海FMC"},
    {"SH0102", "上海虹桥交付中心", "华东大区", "上海FMC"},
    {"HZ0201", "杭州滨江交付中心", "华东大区", "浙江FMC"},
    {"NJ0301", "南京江宁交付中心", "华东大区", "苏皖FMC"},
    {"BJ0401", "北京亦庄交付中心", "华北大区", "京津FMC"},
    {"TJ0402", "天津西青交付中心", "华北大区", "京津FMC"},
    {"GZ0501", "广州番禺交付中心", "华南大区", "广东FMC"},
    {"SZ0502", "深圳南山交付中心", "华南大区", "广东FMC"},
    {"CD0601", "成都高新交付中心", "西南大区", "川渝FMC"},
    {"CQ0602", "重庆两江交付中心", "西南大区", "川渝FMC"},
    {"WH0701", "武汉光谷交付中心", "华中大区", "湖北FMC"},
    {"XA0801", "西安曲江交付中心", "西北大区", "陕甘FMC"},
}};

constexpr std::array<Place, 10> SERVICE_CENTRES = {{
    {"S31001", "上海闵行服务中心", "华东大区", "上海FMC"},
    {"S31002", "上海嘉定服务中心", "华东大区", "上海FMC"},
    {"S33001", "杭州萧山服务中心", "华东大区", "浙江FMC"},
    {"S32001", "苏州园区服务中心", "华东大区", "苏皖FMC"},
    {"S11001", "北京朝阳服务中心", "华北大区", "京津FMC"},
    {"S44001", "广州白云服务中心", "华南大区", "广东FMC"},
    {"S44002", "深圳宝安服务中心", "华南大区", "广东FMC"},
    {"S51001", "成都武侯服务中心", "西南大区", "川渝FMC"},
    {"S42001", "武汉汉阳服务中心", "华中大区", "湖北FMC"},
    {"S61001", "西安高新服务中心", "西北大区", "陕甘FMC"},
}};

// The models, each listed as often as its share of the deliveries.
constexpr std::array<std::string_view, 10> MODELS = {
    "RQ6", "RQ6", "RQ6", "RQ6 Pro", "RQ6 Pro", "RQ3", "RQ3", "RQ5", "RQ5", "RQ9 增程版"};

// ---- the daily call lists ------------------------------------------------

// What one call attempt ends with: mostly one of CONTACT_RESULTS ("接通并成功
// 回访", "接通但拒绝回访", "未接通/通话中/拒接", "空号"), now and then a
// call-back the customer asked for, which is no outbound call.
constexpr std::string_view CALL_BACK_RESULT = "预约回访";
const std::string_view& REACHED = CONTACT_RESULTS[0];
const std::string_view& REFUSED = CONTACT_RESULTS[1];
const std::string_view& NOT_REACHED = CONTACT_RESULTS[2];
const std::string_view& NO_SUCH_NUMBER = CONTACT_RESULTS[3];

std::string_view callResult(Rng& rng) {
    const int r = rng.below(100);
    if (r < 55) return REACHED;
    if (r < 85) return NOT_REACHED;
    if (r < 92) return REFUSED;
    if (r < 95) return NO_SUCH_NUMBER;
    return CALL_BACK_RESULT;
}

struct Attempt {
    std::string time;
    std::string_view result;
};

struct FollowUp {
    std::size_t agent = 0;
    std::vector<Attempt> attempts;  // the attempts made so far
    std::string finalSuccess;       // empty until the customer is reached
};

// Calls a customer from the day the follow-up is due until it is reached,
// refused, the number is wrong, the attempts run out or the next attempt
// would fall after today. A retry comes later the same day or on the agent's
// next working day.
FollowUp callCustomer(Rng& rng, std::size_t agent, Date due, Date today, std::size_t maxAttempts,
                      bool reachedFirst) {
    FollowUp f;
    f.agent = agent;
    Date day = due;
    Shift shift = shiftOf(agent, day);
    int minute = minuteInShift(rng, shift);
    for (std::size_t k = 0; k < maxAttempts; ++k) {
        const std::string_view result = k == 0 && reachedFirst ? REACHED : callResult(rng);
        f.attempts.push_back({timestamp(day, minute, rng.below(60)), result});
        if (result == REACHED) {
            f.finalSuccess = timestamp(day, minute + rng.between(3, 12), rng.below(60));
            break;
        }
        if (result == REFUSED || result == NO_SUCH_NUMBER) break;
        if (minute + 150 < shift.endMinute - 30 && rng.chance(40)) {
            minute += rng.between(120, 150);
            continue;
        }
        int gap = 1;
        while (gap <= 4 && !shiftOf(agent, addDays(day, gap)).working()) ++gap;
        day = addDays(day, gap);
        if (gap > 4 || day > today) break;
        shift = shiftOf(agent, day);
        minute = minuteInShift(rng, shift);
    }
    return f;
}

// One daily call list: its file, the columns before the calls, who calls and
// how many follow-ups fall due a day.
struct DailyListPlan {
    std::string_view fileName;
    std::string_view numberHeader;
    std::string_view numberPrefix;
    std::string_view placeHeader;
    const Place* places;
    std::size_t placeCount;
    std::vector<Team> teams;
    bool shortAttemptHeaders;  // "二呼时间" rather than "二呼时间（首呼未完成回访）"
    int minPerDay;
    int maxPerDay;
};

// In DAILY_LINES order.
const std::array<DailyListPlan, 5>& dailyListPlans() {
    static const std::array<DailyListPlan, 5> plans{{
        {"02-交付T+7回访清单.csv", "订单编号", "JF", "交付门店", DELIVERY_STORES.data(), DELIVERY_STORES.size(),
         {Team::delivery}, false, 12, 16},
        {"03-售后T+7回访清单.csv", "服务订单号", "SH", "服务中心", SERVICE_CENTRES.data(), SERVICE_CENTRES.size(),
         {Team::afterSales}, false, 11, 15},
        {"04-随手评低分明细.csv", "评价单号", "PJ", "门店", DELIVERY_STORES.data(), DELIVERY_STORES.size(),
         {Team::special, Team::delivery}, true, 5, 8},
        {"05-LFP电池专项回访清单.csv", "工单号", "LFP", "服务中心", SERVICE_CENTRES.data(), SERVICE_CENTRES.size(),
         {Team::special}, true, 5, 7},
        {"06-故障维修回访清单.csv", "维修工单号", "WX", "服务中心", SERVICE_CENTRES.data(), SERVICE_CENTRES.size(),
         {Team::afterSales, Team::special}, false, 6, 9},
    }};
    return plans;
}

using Table = std::vector<std::vector<std::string>>;

Table dailyCallList(std::size_t lineIndex, Date today) {
    const DailyLine& line = DAILY_LINES()[lineIndex];
    const DailyListPlan& plan = dailyListPlans()[lineIndex];
    const AttemptSet& attempts = *line.attempts;
    const bool withFinalSuccess = line.rule == CountingRule::general;

    std::vector<std::string> headers = {std::string(plan.numberHeader), std::string(plan.placeHeader),
                                        std::string(AGENT_HEADER)};
    for (const CallAttemptColumns& a : attempts) {
        headers.emplace_back(plan.shortAttemptHeaders ? a.time.back() : a.time.front());
        headers.emplace_back(a.result.front());
    }
    if (withFinalSuccess) headers.emplace_back(FINAL_SUCCESS_HEADER);
    Table table{headers};

    for (Date day = addDays(today, 1 - DAYS); day <= today; day = addDays(day, 1)) {
        Rng rng = rngFor(static_cast<Stream>(static_cast<std::uint64_t>(Stream::dailyLines) + lineIndex), day);
        const int count = rng.between(plan.minPerDay, plan.maxPerDay);
        for (int r = 0; r < count; ++r) {
            const std::size_t agent = agentFor(rng, plan.teams, day);
            const Place& place = plan.places[static_cast<std::size_t>(rng.below(static_cast<int>(plan.placeCount)))];
            // The last two of today's follow-ups are still waiting for their first call;
            // the first of every day reaches its customer.
            FollowUp f;
            f.agent = agent;
            if (!(day == today && r > 0 && r >= count - 2)) {
                f = callCustomer(rng, agent, day, today, attempts.size(), r == 0);
            }
            std::vector<std::string> row = {recordNumber(plan.numberPrefix, day, r + 1, 3), std::string(place.name),
                                            std::string(STAFF[f.agent].name)};
            for (std::size_t k = 0; k < attempts.size(); ++k) {
                if (k < f.attempts.size()) {
                    row.push_back(f.attempts[k].time);
                    row.emplace_back(f.attempts[k].result);
                } else {
                    row.insert(row.end(), 2, std::string());
                }
            }
            if (withFinalSuccess) row.push_back(f.finalSuccess);
            table.push_back(std::move(row));
        }
    }
    return table;
}

// ---- the roster --------------------------------------------------------------

// Number, name, team, then one column per day of the month ("11月1日").
Table roster(Date today) {
    const Date first = Date::fromCivil(today.year(), today.month(), 1);
    const Date next = Date::fromCivil(today.year(), today.month() + 1, 1);
    Table table{{"工号", std::string(NAME_HEADER), "组别"}};
    for (Date d = first; d < next; d = addDays(d, 1)) {
        table[0].push_back(std::to_string(d.month()) + "月" + std::to_string(d.day()) + "日");
    }
    for (std::size_t i = 0; i < STAFF.size(); ++i) {
        std::vector<std::string> row = {std::string(STAFF[i].id), std::string(STAFF[i].name),
                                        std::string(TEAM_NAMES[static_cast<std::size_t>(STAFF[i].team)])};
        for (Date d = first; d < next; d = addDays(d, 1)) row.emplace_back(shiftOf(i, d).cell);
        table.push_back(std::move(row));
    }
    return table;
}

// ---- the weekly call lists -----------------------------------------------

// A complaint or a piece of feedback: the score, the problem tag and the
// customer's remark, and on the delivery list the category column.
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

constexpr std::array<std::string_view, 5> DELIVERY_PRAISE = {
    "交付顾问讲解很仔细", "提车很顺利，满意", "交付仪式很用心", "整体满意", "车辆状态很好"};
constexpr std::array<std::string_view, 5> AFTER_SALES_PRAISE = {
    "维修很快，满意", "师傅很专业", "取送车很方便", "整体满意", "服务顾问沟通很耐心"};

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
    Stream stream;
    const std::array<Issue, 14>* issues;
    const std::array<std::string_view, 5>* praise;
    const Place* places;
    std::size_t placeCount;
    std::string_view orderPrefix;
};

// The day's follow-ups, due (T+7) on that day. Every follow-up but the last
// two of today has been called and most reach the customer; two reached ones,
// anywhere in the day, carry the day's issues of the rotation.
std::vector<Visit> weeklyVisits(const WeeklyListPlan& plan, Date day, Date today) {
    Rng rng = rngFor(plan.stream, day);
    const int count = rng.between(9, 13);
    const int firstIssue = rng.below(count - 2);
    int secondIssue = rng.below(count - 3);
    if (secondIssue >= firstIssue) ++secondIssue;
    long long issuesSoFar = 0;
    std::vector<Visit> visits;
    for (int r = 0; r < count; ++r) {
        Visit v;
        v.due = day;
        v.place = &plan.places[static_cast<std::size_t>(rng.below(static_cast<int>(plan.placeCount)))];
        v.vin = vin(rng);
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
            it = &(*plan.issues)[static_cast<std::size_t>(floorMod(2 * day.days() + issuesSoFar++, 14))];
        } else if (rng.chance(3)) {
            it = &rng.pick(*plan.issues);
        }
        if (it) {
            v.score = it->score;
            v.tag = it->tag;
            v.remark = it->remark;
            v.category = it->category;
            v.ticket = recordNumber("GD", day, rng.between(1, 9999), 4);
        } else {
            v.score = plainScore(rng);
            if (rng.chance(12)) v.remark = rng.pick(*plan.praise);
        }
        visits.push_back(std::move(v));
    }
    return visits;
}

const WeeklyListPlan DELIVERY_LIST{Stream::deliveryVisits, &DELIVERY_ISSUES, &DELIVERY_PRAISE,
                                   DELIVERY_STORES.data(), DELIVERY_STORES.size(), "DO"};
const WeeklyListPlan AFTER_SALES_LIST{Stream::afterSalesVisits, &AFTER_SALES_ISSUES, &AFTER_SALES_PRAISE,
                                      SERVICE_CENTRES.data(), SERVICE_CENTRES.size(), "SO"};

std::vector<Visit> allVisits(const WeeklyListPlan& plan, Date today) {
    std::vector<Visit> all;
    for (Date day = addDays(today, 1 - DAYS); day <= today; day = addDays(day, 1)) {
        for (Visit& v : weeklyVisits(plan, day, today)) all.push_back(std::move(v));
    }
    return all;
}

// Cells in the order of DELIVERY_DETAIL_HEADERS.
Table deliveryCallList(const std::vector<Visit>& visits) {
    Table table{std::vector<std::string>(DELIVERY_DETAIL_HEADERS.begin(), DELIVERY_DETAIL_HEADERS.end())};
    for (const Visit& v : visits) {
        table.push_back({
            v.orderNumber,               // 订单编号
            v.deliveredAt,               // 交付时间
            std::string(v.model),        // 车型
            v.vin,                       // VIN
            std::string(v.place->code),  // 交付门店编码
            v.finalSuccess,              // 实际回访时间
            v.firstCall,                 // 首呼时间
            v.finalSuccess,              // 最终成功回访时间
            std::string(v.score),        // Q2用户整体服务打分
            std::string(v.remark),       // Q12备注/其他建议意见
            std::string(v.tag),          // 问题标签
            std::string(v.category),     // 用户问题分类
            v.ticket,                    // 客服工单号(新建）
            std::string(v.place->name),  // 门店名称映射
            std::string(v.place->region),    // 大区总映射
            std::string(v.place->district),  // FMC映射
        });
    }
    return table;
}

// Cells in the order of AFTER_SALES_DETAIL_HEADERS.
Table afterSalesCallList(const std::vector<Visit>& visits) {
    Table table{std::vector<std::string>(AFTER_SALES_DETAIL_HEADERS.begin(), AFTER_SALES_DETAIL_HEADERS.end())};
    for (const Visit& v : visits) {
        table.push_back({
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
        });
    }
    return table;
}

// ---- the statistics tables -----------------------------------------------

// One row per day of the call list: the outbound calls and the connected ones
// (STATS_HEADERS), then the connection rate as the dashboard prints it. A
// day's connected calls are its reached customers and a few conversations
// that ended without a survey; its outbound calls add the retries.
Table statsTable(Stream stream, const std::vector<Visit>& visits, Date today) {
    Table table{std::vector<std::string>(STATS_HEADERS.begin(), STATS_HEADERS.end())};
    table[0].emplace_back("外呼接通率");
    std::size_t v = 0;
    for (Date day = addDays(today, 1 - DAYS); day <= today; day = addDays(day, 1)) {
        Rng rng = rngFor(stream, day);
        int reached = 0, called = 0;
        for (; v < visits.size() && visits[v].due == day; ++v) {
            called += visits[v].firstCall.empty() ? 0 : 1;
            reached += visits[v].finalSuccess.empty() ? 0 : 1;
        }
        const int connected = reached + rng.below(3);
        const int outbound = connected + (called - reached) * 2 + connected * rng.between(30, 60) / 100;
        const int permille = outbound == 0 ? 0 : (connected * 2000 + outbound) / (2 * outbound);  // rounded
        table.push_back({formatIsoDate(day), std::to_string(outbound), std::to_string(connected),
                         std::to_string(permille / 10) + "." + std::to_string(permille % 10) + "%"});
    }
    return table;
}

// ---- the files -------------------------------------------------------------

// CR LF after every line, the last one included, as a spreadsheet saves.
std::string csvText(const Table& table) {
    std::string text;
    for (const auto& row : table) text += csvLine(row) + "\r\n";
    return text;
}

SampleFile utf8File(std::string_view name, const Table& table) {
    return {std::string(name), std::string(UTF8_BYTE_ORDER_MARK) + csvText(table)};
}

SampleFile gb18030File(std::string_view name, const Table& table) {
    return {std::string(name), encodeGb18030(csvText(table))};
}

}  // namespace

std::vector<SampleFile> makeSampleFiles(Date today) {
    std::vector<SampleFile> files;
    files.push_back(gb18030File("01-满意度回访班表.csv", roster(today)));
    for (std::size_t i = 0; i < DAILY_LINES().size(); ++i) {
        files.push_back(utf8File(dailyListPlans()[i].fileName, dailyCallList(i, today)));
    }
    const std::vector<Visit> delivery = allVisits(DELIVERY_LIST, today);
    files.push_back(utf8File("周报-交付-数据统计表.csv", statsTable(Stream::deliveryStats, delivery, today)));
    files.push_back(utf8File("周报-交付-T+7回访清单.csv", deliveryCallList(delivery)));
    const std::vector<Visit> afterSales = allVisits(AFTER_SALES_LIST, today);
    files.push_back(utf8File("周报-售后-数据统计表.csv", statsTable(Stream::afterSalesStats, afterSales, today)));
    files.push_back(utf8File("周报-售后-T+7回访清单.csv", afterSalesCallList(afterSales)));
    return files;
}

}  // namespace corvana
