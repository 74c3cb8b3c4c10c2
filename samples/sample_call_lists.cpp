// Each day a line gets its follow-ups; each is taken by an agent on shift,
// who calls until the customer is reached, refuses, the number turns out
// wrong or the line's attempts run out. The first follow-up of every day
// reaches its customer at once, so that every day has a connected call; the
// last two of today are still waiting for their first call. A reached
// customer gives a score where the line asks for one. One follow-up in four
// carries the agent's note, one in twenty a note that the export quotes (a
// half-width comma, words in double quotes, a second line).
#include "samples/sample_call_lists.h"

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "intake/recognition.h"
#include "reports/daily/call_stats.h"

namespace corvana::sample {

namespace {

// Column names that the daily checks look for.
constexpr std::string_view AGENT_HEADER = "回访人";
constexpr std::string_view FINAL_SUCCESS_HEADER = "最终成功回访时间";
// And those the exports carry besides.
constexpr std::string_view MODEL_HEADER = "车型";
constexpr std::string_view VEHICLE_HEADER = "VIN";
constexpr std::string_view RATING_HEADER = "评价分数";
constexpr std::string_view NOTE_HEADER = "备注";

constexpr std::array<std::string_view, 6> NOTES = {
    "客户要求晚上回电", "已告知门店跟进", "客户在开会，稍后联系", "回访完成，客户满意", "客户已加企业微信", "客户在外地出差"};
// Notes that a spreadsheet saves in quotes.
constexpr std::array<std::string_view, 4> QUOTED_NOTES = {
    "客户在开车,稍后回电", "已发短信,等客户回复", "客户说\"已经在门店处理好了\"", "第一次未接通\r\n第二次客户要求改约周末"};

std::string_view agentNote(Rng& rng) {
    const int r = rng.below(100);
    if (r < 5) return rng.pick(QUOTED_NOTES);
    if (r < 25) return rng.pick(NOTES);
    return {};
}

// What one attempt ends with: mostly one of CONTACT_RESULTS ("接通并成功回访",
// "接通但拒绝回访", "未接通/通话中/拒接", "空号"), now and then a call-back
// the customer asked for, which is no outbound call.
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

// Calls from the day the follow-up is due; a retry comes later the same day
// or on the agent's next working day, and none falls after today.
FollowUp callCustomer(Rng& rng, const Staff& staff, std::size_t agent, Date due, Date today,
                      std::size_t maxAttempts, bool reachedFirst) {
    FollowUp f;
    f.agent = agent;
    Date day = due;
    Shift shift = staff.shiftOf(agent, day);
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
        while (gap <= 4 && !staff.shiftOf(agent, addDays(day, gap)).working()) ++gap;
        day = addDays(day, gap);
        if (gap > 4 || day > today) break;
        shift = staff.shiftOf(agent, day);
        minute = minuteInShift(rng, shift);
    }
    return f;
}

// One line's list: the columns before the calls, who calls, how many
// follow-ups fall due a day, and the columns after the calls.
struct DailyListPlan {
    std::string_view numberHeader;
    std::string_view numberPrefix;
    std::string_view placeHeader;
    std::span<const Place> places;
    bool vehicle;  // the model and the vehicle's number
    bool rating;   // the customer's rating that the follow-up answers (1 to 3)
    std::vector<Team> teams;
    bool shortAttemptHeaders;  // "二呼时间" rather than "二呼时间（首呼未完成回访）"
    int minPerDay;
    int maxPerDay;
    std::string_view scoreHeader;  // the score a reached customer gives; empty: none
};

// In DAILY_LINES order.
const std::array<DailyListPlan, 5>& dailyListPlans() {
    static const std::array<DailyListPlan, 5> plans{{
        {"订单编号", "JF", "交付门店", DELIVERY_STORES, true, false, {Team::delivery}, false, 12, 16, "Q2用户整体服务打分"},
        {"服务订单号", "SH", "服务中心", SERVICE_CENTRES, true, false, {Team::afterSales}, false, 11, 15,
         "Q1用户整体服务打分"},
        {"评价单号", "PJ", "门店", DELIVERY_STORES, false, true, {Team::special, Team::delivery}, true, 5, 8, ""},
        {"工单号", "LFP", "服务中心", SERVICE_CENTRES, true, false, {Team::special}, true, 5, 7, ""},
        {"维修工单号", "WX", "服务中心", SERVICE_CENTRES, true, false, {Team::afterSales, Team::special}, false, 6, 9,
         ""},
    }};
    return plans;
}

}  // namespace

std::string dailyCallListCsv(std::size_t lineIndex, Date today, std::size_t rows, const Staff& staff) {
    const DailyLine& line = DAILY_LINES()[lineIndex];
    const DailyListPlan& plan = dailyListPlans()[lineIndex];
    const AttemptSet& attempts = *line.attempts;
    const bool withFinalSuccess = line.rule == CountingRule::general;

    std::vector<std::string> headers = {std::string(plan.numberHeader), std::string(plan.placeHeader)};
    if (plan.vehicle) headers.insert(headers.end(), {std::string(MODEL_HEADER), std::string(VEHICLE_HEADER)});
    if (plan.rating) headers.emplace_back(RATING_HEADER);
    headers.emplace_back(AGENT_HEADER);
    for (const CallAttemptColumns& a : attempts) {
        headers.emplace_back(plan.shortAttemptHeaders ? a.time.back() : a.time.front());
        headers.emplace_back(a.result.front());
    }
    if (withFinalSuccess) headers.emplace_back(FINAL_SUCCESS_HEADER);
    if (!plan.scoreHeader.empty()) headers.emplace_back(plan.scoreHeader);
    headers.emplace_back(NOTE_HEADER);
    CsvText csv(headers);

    const auto stream = static_cast<Stream>(static_cast<std::uint64_t>(Stream::dailyLines) + lineIndex);
    std::vector<std::string> row;
    for (long long d = 0; d < DAYS; ++d) {
        const Date day = addDays(today, d + 1 - DAYS);
        Rng rng = rngFor(stream, day);
        const int count = rowsOfDay(rng, rows, d, plan.minPerDay, plan.maxPerDay);
        const std::vector<std::size_t> agents = staff.agentsOn(day, plan.teams);
        for (int r = 0; r < count; ++r) {
            const std::size_t agent = rng.pick(agents);
            const Place& place = rng.pick(plan.places);
            FollowUp f;
            f.agent = agent;
            if (!(day == today && r > 0 && r >= count - 2)) {
                f = callCustomer(rng, staff, agent, day, today, attempts.size(), r == 0);
            }
            row = {recordNumber(plan.numberPrefix, day, r + 1, count > 999 ? 4 : 3), std::string(place.name)};
            if (plan.vehicle) {
                row.emplace_back(rng.pick(MODELS));
                row.push_back(vehicleNumber(rng));
            }
            if (plan.rating) row.push_back(std::to_string(rng.between(1, 3)));
            row.emplace_back(staff.name(f.agent));
            for (std::size_t k = 0; k < attempts.size(); ++k) {
                if (k < f.attempts.size()) {
                    row.push_back(f.attempts[k].time);
                    row.emplace_back(f.attempts[k].result);
                } else {
                    row.insert(row.end(), 2, std::string());
                }
            }
            if (withFinalSuccess) row.push_back(f.finalSuccess);
            if (!plan.scoreHeader.empty()) {
                const bool scored = !f.finalSuccess.empty();
                row.push_back(!scored ? std::string() : rng.chance(80) ? "5" : std::to_string(rng.between(1, 4)));
            }
            row.emplace_back(agentNote(rng));
            csv.addRow(row);
        }
    }
    return csv.take();
}

}  // namespace corvana::sample
