/*
 * Builds the CSV texts of the daily and weekly reports in memory, row by row through Csv, which
 * handles separators and quoting. makeDailyFiles and makeWeeklyFiles each seed one Rng and pass it
 * through their helpers in a fixed order, so the same arguments give the same files, and a changed
 * draw alters what follows it, later files included. The daily roster and call lines share one
 * list of staff names, so most callers can be found on the roster. Headers and row cells are
 * written by separate code and must be kept in the same order and number.
 */
#include "bench/report_data.h"

#include <cstdio>
#include <vector>

#include "bench/rng.h"
#include "intake/dates.h"

namespace corvana::bench {
namespace {

// One CSV file, written row by row; a cell is quoted only when it must be.
class Csv {
public:
    explicit Csv(std::size_t reserve, bool mark) {
        out_.reserve(reserve);
        // The mark goes in without touching first_, so the first header cell follows it with no
        // comma between. The assignment comes after reserve and only fills the space already set
        // aside.
        if (mark) out_ = "\xEF\xBB\xBF";
    }
    Csv& cell(std::string_view text) {
        // An empty cell still counts: it writes no text, but the next cell then puts a comma
        // before itself.
        separate();
        // Only these four characters force quotes. A full-width comma or a blank does not, so such
        // cells stay plain.
        if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
            out_.append(text);
            return *this;
        }
        out_.push_back('"');
        for (char c : text) {
            // A quote inside a quoted cell is doubled: a"b becomes "a""b".
            if (c == '"') out_.push_back('"');
            out_.push_back(c);
        }
        out_.push_back('"');
        return *this;
    }
    // A code such as DO20251000001: a prefix followed by a number.
    Csv& code(std::string_view prefix, std::uint64_t value) {
        // Prefix and digits are appended without the quoting test of cell(), so a prefix must not
        // hold a comma, a quote or a line break.
        separate();
        out_.append(prefix);
        out_.append(std::to_string(value));
        return *this;
    }
    Csv& number(std::uint64_t value, int width = 0) {
        char buf[32];
        // Width 0 means no padding; a larger width fills up with zeros, as 7 with width 3 gives
        // 007. The longest 64-bit number has 20 digits and fits the buffer.
        std::snprintf(buf, sizeof buf, "%0*llu", width, static_cast<unsigned long long>(value));
        return cell(buf);
    }
    void endRow() {
        out_.append("\r\n");
        // Without this reset the next row would start with a comma, that is, with an extra empty
        // cell.
        first_ = true;
    }
    // Moves the text out, so a Csv is finished once this has been called.
    std::string take() { return std::move(out_); }

private:
    void separate() {
        if (!first_) out_.push_back(',');
        first_ = false;
    }
    std::string out_;
    bool first_ = true;
};

// A date `offset` days after `base`, with a time of day; now and then in the
// other spellings that the exports carry.
std::string dateTime(Rng& rng, Date base, long long offset, int hour = -1) {
    // The offset may be negative: callers ask for days before the first day of their window.
    const Date d = addDays(base, offset);
    // A negative hour asks for a random one from 8 to 19. A given hour skips that draw, so the two
    // forms use up the Rng differently.
    const int h = hour >= 0 ? hour : static_cast<int>(8 + rng.below(12));
    const int m = static_cast<int>(rng.below(60));
    char buf[48];
    // The other spelling has slashes, no padding of month, day or hour, and no seconds: 2025/12/5
    // 9:05 instead of 2025-12-05 09:05:41.
    if (rng.chance(5)) {
        std::snprintf(buf, sizeof buf, "%d/%d/%d %d:%02d", d.year(), d.month(), d.day(), h, m);
    } else {
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(), h, m,
                      static_cast<int>(rng.below(60)));
    }
    return buf;
}

std::string isoDate(Date base, long long offset) { return formatIsoDate(addDays(base, offset)); }

constexpr std::array<std::string_view, 20> SURNAMES = {"张", "王", "李", "赵", "刘", "陈", "杨", "黄", "周", "吴",
                                                       "徐", "孙", "胡", "朱", "高", "林", "何", "郭", "马", "罗"};
constexpr std::array<std::string_view, 30> GIVEN_NAMES = {
    "伟", "芳", "娜",   "敏", "静", "丽", "强",   "磊", "军", "洋",   "勇",   "艳",   "杰",   "娟",   "涛",
    "明", "超", "秀英", "霞", "平", "刚", "桂英", "晨", "雪", "浩然", "子涵", "雨轩", "欣怡", "梓萱", "一诺"};
// Agents who call but are not on the roster.
constexpr std::array<std::string_view, 4> OFF_ROSTER_AGENTS = {"外包-孙悦", "外包-周航", "实习-吴昊", "质检-郑爽"};

std::vector<std::string> staffNames() {
    std::vector<std::string> names;
    // Worked through for one surname: numbers 0, 20 and 40 take given names 0, 20 and 10, while
    // number 60 would get given name 0 and repeat number 0. A larger staff needs another way of
    // pairing.
    for (std::size_t i = 0; i < DAILY_STAFF; ++i) {
        // Distinct for i < 60: equal surnames are 20 or 40 apart, their given names 20 or 10 apart.
        names.push_back(std::string(SURNAMES[i % 20]) + std::string(GIVEN_NAMES[(i * 7) % 30]));
    }
    return names;
}

constexpr std::array<std::string_view, 6> SHIFTS = {"0900-1800", "0900-1800", "1300-2200", "0830-1730", "值班", "上班"};
// The repeated entry comes up twice as often as the others. An empty cell is also written for a
// day off.
constexpr std::array<std::string_view, 5> DAYS_OFF = {"休", "休", "调休", "年假", ""};

std::string makeRoster(Rng& rng, const std::vector<std::string>& staff) {
    // The roster is made without a byte-order mark, unlike the other files built here.
    Csv csv(64 * 1024, false);
    csv.cell("序号").cell("姓名").cell("岗位");
    // One column for each of the 31 days of December; the loop over days in each row must cover
    // the same range.
    for (int day = 1; day <= 31; ++day) {
        char header[16];
        std::snprintf(header, sizeof header, "12月%d日", day);
        csv.cell(header);
    }
    csv.endRow();
    for (std::size_t i = 0; i < staff.size(); ++i) {
        // Places 1, 11, 21 and so on in the list become group leaders.
        csv.number(i + 1).cell(staff[i]).cell(i % 10 == 0 ? "组长" : "回访专员");
        const std::size_t restDay = rng.below(7);
        for (int day = 1; day <= 31; ++day) {
            // Two weekly rest days, three or four days apart: with restDay 2, the first test takes
            // days 2, 9, 16, 23 and 30, the second days 6, 13, 20 and 27. The extra random day off
            // is drawn only when neither applies.
            const bool off = static_cast<std::size_t>(day) % 7 == restDay ||
                             static_cast<std::size_t>(day + 3) % 7 == restDay || rng.chance(3);
            csv.cell(off ? rng.pick(DAYS_OFF) : rng.pick(SHIFTS));
        }
        csv.endRow();
    }
    return csv.take();
}

// The attempt columns of a line, as the exports name them.
struct AttemptHeaders {
    std::string_view time;
    std::string_view result;
};
constexpr std::array<AttemptHeaders, 4> ATTEMPT_HEADERS = {{
    {"首呼时间", "首呼接通情况"},
    {"二呼时间（首呼未完成回访）", "二呼接通情况"},
    {"三呼时间（二呼未完成回访）", "三呼接通情况"},
    {"四呼时间（三呼未完成回访）", "四呼接通情况"},
}};
// The fault-repair and after-sales exports name the later attempts shortly.
constexpr std::array<AttemptHeaders, 4> SHORT_ATTEMPT_HEADERS = {{
    {"首呼时间", "首呼接通情况"},
    {"二呼时间", "二呼接通情况"},
    {"三呼时间", "三呼接通情况"},
    {"四呼时间", "四呼接通情况"},
}};

struct DailyLineShape {
    std::vector<std::string_view> leading;  // columns before 回访人
    // Points to one of the two constant header tables, which outlive the shapes.
    const std::array<AttemptHeaders, 4>* attempts;
    // How many entries of the table are used, from the first on; it must not exceed 4.
    std::size_t attemptCount;
    // Whether the line has the column 最终成功回访时间. Header and rows both test this flag, so they stay
    // in step.
    bool finalSuccess;
    std::vector<std::string_view> trailing;  // columns after the attempts
};

// The position in this array is the line number that makeDailyLine switches on, and the order of
// DailyFiles::lines. Moving a shape means moving its case as well. The table is built on the first
// call and kept.
const std::array<DailyLineShape, 5>& dailyShapes() {
    static const std::array<DailyLineShape, 5> shapes = {{
        {{"订单编号", "交付时间", "车型", "VIN", "交付门店编码"},
         &ATTEMPT_HEADERS,
         3,
         true,
         {"Q2用户整体服务打分", "备注"}},
        {{"服务中心代码", "服务订单号", "车辆唯一识别代码"},
         &SHORT_ATTEMPT_HEADERS,
         4,
         true,
         {"Q1用户整体服务打分", "备注"}},
        {{"工单编号", "评价时间", "评价分数"}, &ATTEMPT_HEADERS, 2, false, {"备注"}},
        {{"VIN", "电池包编号", "回收网点"}, &ATTEMPT_HEADERS, 4, true, {"备注"}},
        {{"维修工单号", "VIN", "故障描述"}, &SHORT_ATTEMPT_HEADERS, 3, true, {"备注"}},
    }};
    return shapes;
}

constexpr std::array<std::string_view, 5> MODELS = {"RQ6", "RQ6 X", "QX5", "新RQ6", "星瀚 GT"};
constexpr std::array<std::string_view, 6> FAULTS = {"仪表报警",       "空调异响", "车机黑屏",
                                                    "充电口无法解锁", "胎压报警", "后视镜折叠失灵"};
// Two empty entries of six leave about a third of the notes blank.
constexpr std::array<std::string_view, 6> NOTES = {
    "", "", "客户要求晚上回电", "已告知门店跟进", "客户在开会，稍后联系", "回访完成，客户满意"};

std::string vin(Rng& rng) {
    static constexpr char CHARS[] = "ABCDEFGHJKLMNPRSTUVWXYZ0123456789";
    std::string v = "LVX";
    // sizeof counts the closing zero byte, so 1 is taken off to keep it out of the result. LVX and
    // 14 characters make the usual 17 of a VIN, and the alphabet has no I, O or Q, which VINs do
    // not use.
    for (int i = 0; i < 14; ++i) v.push_back(CHARS[rng.below(sizeof CHARS - 1)]);
    return v;
}

// The result of one attempt as the agents record it: mostly one of the four
// results that count as a call, sometimes an appointment or nothing, now and
// then with a stray blank.
std::string_view attemptResult(Rng& rng) {
    // Each limit closes a band, so its share is the difference from the limit before: 34 and 1 for
    // success, 6 refused, 41 not connected, 3 for 空号, 8 appointments and the last 7 empty.
    // Changing one limit also changes the band after it.
    const std::size_t r = rng.below(100);
    if (r < 34) return "接通并成功回访";
    if (r < 35) return "接通 并成功回访";
    if (r < 41) return "接通但拒绝回访";
    if (r < 82) return "未接通/通话中/拒接";
    if (r < 85) return "空号";
    if (r < 93) return "预约回访";
    return "";
}

std::string makeDailyLine(Rng& rng, std::size_t line, std::size_t rows, const std::vector<std::string>& staff) {
    const DailyLineShape& shape = dailyShapes()[line];
    // The window of 40 days runs from 2025-11-10 to 2025-12-19, so it covers the end of November
    // and part of December.
    const Date firstDay = Date::fromCivil(2025, 11, 10);
    constexpr long long DAYS = 40;
    Csv csv(rows * 200 + 1024, true);
    for (auto h : shape.leading) csv.cell(h);
    csv.cell("回访人");
    for (std::size_t a = 0; a < shape.attemptCount; ++a)
        csv.cell((*shape.attempts)[a].time).cell((*shape.attempts)[a].result);
    if (shape.finalSuccess) csv.cell("最终成功回访时间");
    for (auto h : shape.trailing) csv.cell(h);
    csv.endRow();

    for (std::size_t r = 0; r < rows; ++r) {
        // Spreads the rows evenly and in day order: with 1000 rows, rows 0 to 24 fall on day 0 and
        // row 999 on day 39. With no rows the loop is not entered, so there is no division by zero
        // and the file holds the header alone.
        const long long day = static_cast<long long>(r * DAYS / rows);
        switch (line) {
            case 0:
                // The delivery lies 3 to 7 days before the day of the calls.
                csv.code("DO2025", 1000000 + r).cell(isoDate(firstDay, day - 3 - static_cast<long long>(rng.below(5))));
                csv.cell(rng.pick(MODELS)).cell(vin(rng)).code("S", 100 + rng.below(80));
                break;
            case 1:
                csv.code("SC", 100 + rng.below(300)).code("SO2025", 2000000 + r).cell(vin(rng));
                break;
            case 2:
                csv.code("LS", 3000000 + r).cell(dateTime(rng, firstDay, day - 1)).number(1 + rng.below(3));
                break;
            case 3:
                csv.cell(vin(rng)).code("BP", 4000000 + r).code("回收网点", 1 + rng.below(40));
                break;
            default:
                csv.code("FR", 5000000 + r).cell(vin(rng)).cell(rng.pick(FAULTS));
                break;
        }
        // Who called: mostly the staff, sometimes an agent off the roster or nobody.
        const std::size_t who = rng.below(1000);
        if (who < 965)
            csv.cell(staff[rng.below(staff.size())]);
        else if (who < 995)
            csv.cell(rng.pick(OFF_ROSTER_AGENTS));
        else
            csv.cell("");

        // The attempts follow each other until one reaches the customer.
        long long attemptDay = day;
        // The first attempt starts between 9 and 12, and each further one is two hours later: from
        // 12, four attempts fall at 12, 14, 16 and 18.
        int hour = static_cast<int>(9 + rng.below(4));
        std::string success;
        bool more = true;
        for (std::size_t a = 0; a < shape.attemptCount; ++a) {
            // Attempts that were not made still write their two empty cells, or the columns after
            // them would shift to the left.
            if (!more) {
                csv.cell("").cell("");
                continue;
            }
            const std::string_view result = attemptResult(rng);
            const std::string when = dateTime(rng, firstDay, attemptDay, hour);
            csv.cell(when).cell(result);
            // Looks for 成功 alone, so the spelling with a stray blank counts as well. The time is
            // kept as the text already written, so the final success cell matches the attempt's
            // cell exactly, whichever spelling it has.
            if (result.find("成功") != std::string_view::npos) success = when;
            // Only a call that was not connected, an appointment or an empty result can lead to
            // another attempt. Success, refusal and 空号 end the series, and even an open result is
            // not always followed up.
            more = (result == "未接通/通话中/拒接" || result == "预约回访" || result.empty()) && rng.chance(70);
            hour += 2;
            if (hour > 19) {
                hour = static_cast<int>(9 + rng.below(3));
                ++attemptDay;
            }
        }
        if (shape.finalSuccess) csv.cell(success.empty() ? std::string() : success);
        if (line <= 1) {
            // Without a success there is no score. Otherwise it is mostly 10, else any value from
            // 1 to 10.
            if (success.empty())
                csv.cell("");
            else
                csv.number(rng.chance(80) ? 10 : 1 + rng.below(10));
        }
        csv.cell(rng.pick(NOTES));
        csv.endRow();
    }
    return csv.take();
}

// ---- weekly ----------------------------------------------------------------------

constexpr std::array<std::string_view, 8> CENTERS = {"上海浦东中心", "北京朝阳中心", "广州天河中心", "深圳南山中心",
                                                     "杭州西湖中心", "成都高新中心", "武汉光谷中心", "南京江宁中心"};
constexpr std::array<std::string_view, 8> REGIONS = {"华东大区", "华北大区", "华南大区", "华南大区",
                                                     "华东大区", "西南大区", "华中大区", "华东大区"};
constexpr std::array<std::string_view, 8> FMC = {"FMC-张伟", "FMC-王芳", "FMC-李娜", "FMC-刘洋",
                                                 "FMC-陈静", "FMC-杨帆", "FMC-赵磊", "FMC-黄敏"};
constexpr std::array<std::string_view, 8> CATEGORIES = {"质量问题", "意见/建议", "销售服务", "售后服务",
                                                        "交付服务", "活动咨询",  "功能使用", "其他"};
constexpr std::array<std::string_view, 7> TAGS = {"交付服务", "车辆质量", "销售服务", "功能使用",
                                                  "充电问题", "活动咨询", "其他"};
constexpr std::array<std::string_view, 14> DELIVERY_REMARKS = {
    "交付流程很顺利", "销售顾问讲解很耐心", "提车等待时间有点长", "车机偶尔卡顿",     "希望增加更多充电桩",
    "内饰做工不错",   "整体满意",           "App 绑定车辆失败",   "交付时车身有划痕", "希望尽快推送 OTA 升级",
    "座椅加热不好用", "续航比预期的短一些", "交付中心环境很好",   "手续办理效率高"};
// Remarks that lead the classifier down its different branches.
constexpr std::array<std::string_view, 16> AFTER_SALES_REMARKS = {"空调不制冷，希望尽快处理",
                                                                  "保养等待时间太长",
                                                                  "如何使用蓝牙连接手机",
                                                                  "车机黑屏两次",
                                                                  "希望增加服务网点",
                                                                  "维修质量一般，返修了两次",
                                                                  "服务顾问态度很好",
                                                                  "流量订阅怎么操作",
                                                                  "续航下降明显",
                                                                  "活动礼品没有收到",
                                                                  "销售承诺的赠品没兑现",
                                                                  "交付时的问题还没解决",
                                                                  "门店环境不错，休息区舒适",
                                                                  "刹车有异响",
                                                                  "希望延长营业时间",
                                                                  "充电口盖板破损"};
constexpr std::array<std::string_view, 5> SCORES = {"1", "2", "3", "4", "5"};

// Of 100 values, 3 give a dash, 3 an empty cell, 56 a 5, 18 a 4, and the other 20 one of 1, 2 and
// 3.
std::string score(Rng& rng) {
    const std::size_t r = rng.below(100);
    if (r < 3) return "-";
    if (r < 6) return "";
    if (r < 62) return "5";
    if (r < 80) return "4";
    return std::string(SCORES[rng.below(3)]);
}

std::string makeStats(Rng& rng, std::size_t rows, bool decimals) {
    const Date last = Date::fromCivil(2025, 6, 29);
    Csv csv(rows * 32 + 64, true);
    csv.cell("日期").cell("外呼量").cell("外呼接通量");
    csv.endRow();
    for (std::size_t r = 0; r < rows; ++r) {
        const std::size_t outbound = 600 + rng.below(900);
        // Multiplies before dividing, as whole numbers would lose the percentage: 600 calls at 50
        // give 300. At most 79 in 100 are connected, so the count stays below the outbound one.
        const std::size_t connected = outbound * (50 + rng.below(30)) / 100;
        // The last row falls on 2025-06-29 and the others count back from it: with 30 rows, the
        // first has offset -29, that is 2025-05-31. The casts come before the subtraction because
        // unsigned values would wrap below zero.
        csv.cell(isoDate(last, static_cast<long long>(r) - static_cast<long long>(rows) + 1)).number(outbound);
        // Adds a half to some counts, such as 300.5, so that the column also holds decimals.
        // makeWeeklyFiles asks for this only for after-sales; otherwise the test makes no draw.
        if (decimals && rng.chance(10)) {
            char half[32];
            std::snprintf(half, sizeof half, "%zu.5", connected);
            csv.cell(half);
        } else {
            csv.number(connected);
        }
        csv.endRow();
    }
    return csv.take();
}

std::string makeDeliveryDetails(Rng& rng, std::size_t rows) {
    // Forty days from 2025-05-21 end on 2025-06-29, the last day of the statistics, so both files
    // of a pair cover the same final days.
    const Date firstDay = Date::fromCivil(2025, 5, 21);
    constexpr long long DAYS = 40;
    Csv csv(rows * 300 + 1024, true);
    for (auto h : {"订单编号", "交付时间", "车型", "VIN", "交付门店编码", "实际回访时间", "首呼时间",
                   "最终成功回访时间", "Q2用户整体服务打分", "Q12备注/其他建议意见", "问题标签", "用户问题分类",
                   "客服工单号(新建）", "门店名称映射", "大区总映射", "FMC映射"}) {
        csv.cell(h);
    }
    csv.endRow();
    for (std::size_t r = 0; r < rows; ++r) {
        const long long day = static_cast<long long>(r * DAYS / rows);
        // One index gives the store code, center and region, so CENTERS and REGIONS must stay
        // parallel. The FMC cell is drawn separately and does not follow the store.
        const std::size_t store = rng.below(CENTERS.size());
        // Drawn once per row: success time, score, remark, tag and category are filled only when
        // it is true, and their cells are written empty otherwise.
        const bool reached = rng.chance(78);
        if (rng.chance(10)) {
            csv.cell("1.23456E+11");  // an order number as a spreadsheet shows it
        } else {
            csv.code("DO2025", 1000000 + r);
        }
        csv.cell(isoDate(firstDay, day - 3 - static_cast<long long>(rng.below(10))));
        csv.cell(rng.pick(MODELS)).cell(vin(rng)).code("S", 100 + store);
        // This time, the first call and the success are separate draws on the same day, so their
        // order within the day is left to chance.
        csv.cell(dateTime(rng, firstDay, day));
        csv.cell(rng.chance(92) ? dateTime(rng, firstDay, day) : std::string());
        csv.cell(reached ? dateTime(rng, firstDay, day) : std::string());
        csv.cell(reached ? score(rng) : std::string());
        std::string remark;
        if (reached && rng.chance(45)) {
            remark = std::string(rng.pick(DELIVERY_REMARKS));
            // The ASCII comma makes cell() put the remark in quotes; these joined remarks are the
            // quoted cells of this file's rows.
            if (rng.chance(30)) remark.append(",").append(rng.pick(DELIVERY_REMARKS));
        }
        csv.cell(remark);
        csv.cell(reached && rng.chance(40) ? rng.pick(TAGS) : std::string_view());
        csv.cell(reached && rng.chance(40) ? rng.pick(CATEGORIES) : std::string_view());
        if (rng.chance(15)) {
            csv.code("GD2025", 100000 + rng.below(900000));
        } else {
            csv.cell("");
        }
        csv.cell(CENTERS[store]).cell(REGIONS[store]).cell(rng.pick(FMC));
        csv.endRow();
    }
    return csv.take();
}

std::string makeAfterSalesDetails(Rng& rng, std::size_t rows) {
    const Date firstDay = Date::fromCivil(2025, 5, 21);
    constexpr long long DAYS = 40;
    Csv csv(rows * 220 + 1024, true);
    for (auto h :
         {"服务中心代码", "服务订单号", "车辆唯一识别代码", "Q1用户整体服务打分", "Q9备注/用户其他的意见和建议",
          "问题标签", "客服工单号(新建）", "门店简称映射", "大区总映射", "FMC映射", "实际回访日期"}) {
        csv.cell(h);
    }
    csv.endRow();
    for (std::size_t r = 0; r < rows; ++r) {
        const long long day = static_cast<long long>(r * DAYS / rows);
        const std::size_t store = rng.below(CENTERS.size());
        csv.code("SC", 100 + store).code("SO2025", 2000000 + r).cell(vin(rng));
        // There is no reached flag here: any row can carry a score, a remark and a tag, each drawn
        // by itself.
        csv.cell(score(rng));
        csv.cell(rng.chance(40) ? rng.pick(AFTER_SALES_REMARKS) : std::string_view());
        csv.cell(rng.chance(35) ? rng.pick(TAGS) : std::string_view());
        if (rng.chance(18)) {
            csv.code("GD2025", 100000 + rng.below(900000));
        } else {
            csv.cell("");
        }
        csv.cell(CENTERS[store]).cell(REGIONS[store]).cell(rng.pick(FMC));
        // About half of the dates come without a time of day, the rest in the spellings of
        // dateTime, so one column mixes the forms.
        csv.cell(rng.chance(50) ? isoDate(firstDay, day) : dateTime(rng, firstDay, day));
        csv.endRow();
    }
    return csv.take();
}

}  // namespace

DailyFiles makeDailyFiles(std::size_t rowsPerLine, std::uint64_t seed) {
    Rng rng(seed);
    const std::vector<std::string> staff = staffNames();
    DailyFiles files;
    files.roster = makeRoster(rng, staff);
    // The lines continue the Rng where the roster left it, in the order of dailyShapes(), so a
    // change to one line also changes the lines after it.
    for (std::size_t line = 0; line < files.lines.size(); ++line) {
        files.lines[line] = makeDailyLine(rng, line, rowsPerLine, staff);
    }
    return files;
}

WeeklyFiles makeWeeklyFiles(WeeklyDataKind kind, std::size_t rows, std::size_t statsRows, std::uint64_t seed) {
    Rng rng(seed);
    WeeklyFiles files;
    const bool delivery = kind == WeeklyDataKind::delivery;
    // The statistics are drawn before the details, so another number of statistics rows also
    // changes the details for the same seed.
    files.stats = makeStats(rng, statsRows, !delivery);
    files.details = delivery ? makeDeliveryDetails(rng, rows) : makeAfterSalesDetails(rng, rows);
    return files;
}

}  // namespace corvana::bench
