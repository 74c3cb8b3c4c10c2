#include "samples/sample_staff.h"

#include <algorithm>
#include <array>
#include <string>

namespace corvana::sample {

namespace {

// The name column that the roster rules look for.
constexpr std::string_view NAME_HEADER = "姓名";

struct NamedMember {
    std::string_view number;
    std::string_view name;
    Team team;
};

constexpr std::array<std::string_view, 3> TEAM_NAMES = {"交付组", "售后组", "专项组"};
constexpr std::array<char, 3> TEAM_DIGITS = {'1', '2', '3'};

constexpr std::array<NamedMember, 20> NAMED = {{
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

// The names of a larger centre's further staff: a surname and a given name
// that none of the twenty has, so that every name is someone else's.
constexpr std::array<std::string_view, 20> SURNAMES = {"张", "王", "李", "赵", "刘", "陈", "杨", "黄", "周", "吴",
                                                       "徐", "孙", "胡", "朱", "高", "林", "何", "郭", "马", "罗"};
constexpr std::array<std::string_view, 30> GIVEN_NAMES = {
    "伟",   "芳",   "娜",   "敏",   "静",   "丽",   "强",   "磊",   "军",   "洋",
    "勇",   "艳",   "杰",   "娟",   "涛",   "明",   "超",   "秀英", "霞",   "平",
    "刚",   "桂英", "晨",   "雪",   "子墨", "梓睿", "雨萱", "欣然", "思彤", "一诺"};

// The shift names stand in front of the time ranges: the time range is what
// makes a cell a working day.
constexpr Shift EARLY_SHIFT{"早班0830-1730", 8 * 60 + 30, 17 * 60 + 30};
constexpr Shift LATE_SHIFT{"晚班1130-2030", 11 * 60 + 30, 20 * 60 + 30};
constexpr std::array<std::string_view, 3> LEAVE_CELLS = {"调休", "年假", "事假"};

}  // namespace

int minuteInShift(Rng& rng, const Shift& shift) {
    return rng.between(shift.startMinute + 15, shift.endMinute - 30);
}

// Further members join the teams two to delivery, two to after-sales and one
// to the special team in every five; the 600 pairs of surname and given name
// are taken 7 apart, which reaches each of them once.
Staff::Staff(std::size_t count) {
    std::array<int, 3> serials = {8, 8, 4};
    for (std::size_t i = 0; i < count && i < NAMED.size() + SURNAMES.size() * GIVEN_NAMES.size(); ++i) {
        if (i < NAMED.size()) {
            members_.push_back({std::string(NAMED[i].number), std::string(NAMED[i].name), NAMED[i].team});
            continue;
        }
        const std::size_t k = i - NAMED.size();
        const Team team = k % 5 < 2 ? Team::delivery : k % 5 < 4 ? Team::afterSales : Team::special;
        const auto t = static_cast<std::size_t>(team);
        const std::size_t pair = k * 7 % (SURNAMES.size() * GIVEN_NAMES.size());
        std::string number = std::to_string(++serials[t]);
        number.insert(0, 3 - std::min<std::size_t>(3, number.size()), '0');
        members_.push_back({std::string("K") + TEAM_DIGITS[t] + number,
                            std::string(SURNAMES[pair % SURNAMES.size()]) +
                                std::string(GIVEN_NAMES[pair / SURNAMES.size()]),
                            team});
    }
}

// Two rest days a week, staggered over the staff; now and then a day of
// leave; early and late shifts change weekly.
Shift Staff::shiftOf(std::size_t member, Date day) const {
    const auto s = static_cast<long long>(member);
    if (floorMod(day.days() + s * 3, 7) < 2) return {"休"};
    Rng rng = rngFor(Stream::shifts, day, member);
    if (rng.chance(4)) return {rng.pick(LEAVE_CELLS)};
    const long long week = (day.days() - floorMod(day.days(), 7)) / 7;
    return floorMod(s + week, 3) == 0 ? LATE_SHIFT : EARLY_SHIFT;
}

std::vector<std::size_t> Staff::agentsOn(Date day, const std::vector<Team>& teams) const {
    std::vector<std::size_t> fromTeams, anyone;
    for (std::size_t i = 0; i < members_.size(); ++i) {
        if (!shiftOf(i, day).working()) continue;
        anyone.push_back(i);
        for (const Team t : teams) {
            if (members_[i].team == t) fromTeams.push_back(i);
        }
    }
    if (!fromTeams.empty()) return fromTeams;
    if (!anyone.empty()) return anyone;
    return {0};
}

std::string Staff::rosterCsv(Date today) const {
    const Date first = Date::fromCivil(today.year(), today.month(), 1);
    const Date next = Date::fromCivil(today.year(), today.month() + 1, 1);
    std::vector<std::string> headers = {"工号", std::string(NAME_HEADER), "组别"};
    for (Date d = first; d < next; d = addDays(d, 1)) {
        headers.push_back(std::to_string(d.month()) + "月" + std::to_string(d.day()) + "日");
    }
    CsvText csv(headers);
    for (std::size_t i = 0; i < members_.size(); ++i) {
        std::vector<std::string> row = {members_[i].number, members_[i].name,
                                        std::string(TEAM_NAMES[static_cast<std::size_t>(members_[i].team)])};
        for (Date d = first; d < next; d = addDays(d, 1)) row.emplace_back(shiftOf(i, d).cell);
        csv.addRow(row);
    }
    return csv.take();
}

}  // namespace corvana::sample
