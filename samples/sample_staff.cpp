#include "samples/sample_staff.h"

#include <array>
#include <string>

namespace corvana::sample {

namespace {

// The name column that the roster rules look for.
constexpr std::string_view NAME_HEADER = "姓名";

struct StaffMember {
    std::string_view number;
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

// The shift names stand in front of the time ranges: the time range is what
// makes a cell a working day.
constexpr Shift EARLY_SHIFT{"早班0830-1730", 8 * 60 + 30, 17 * 60 + 30};
constexpr Shift LATE_SHIFT{"晚班1130-2030", 11 * 60 + 30, 20 * 60 + 30};
constexpr std::array<std::string_view, 3> LEAVE_CELLS = {"调休", "年假", "事假"};

}  // namespace

std::string_view staffName(std::size_t staff) { return STAFF[staff].name; }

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

int minuteInShift(Rng& rng, const Shift& shift) {
    return rng.between(shift.startMinute + 15, shift.endMinute - 30);
}

std::size_t agentFor(Rng& rng, const std::vector<Team>& teams, Date day) {
    std::vector<std::size_t> fromTeams, anyone;
    for (std::size_t i = 0; i < STAFF.size(); ++i) {
        if (!shiftOf(i, day).working()) continue;
        anyone.push_back(i);
        for (const Team t : teams) {
            if (STAFF[i].team == t) fromTeams.push_back(i);
        }
    }
    if (!fromTeams.empty()) return rng.pick(fromTeams);
    if (!anyone.empty()) return rng.pick(anyone);
    return 0;
}

Table rosterTable(Date today) {
    const Date first = Date::fromCivil(today.year(), today.month(), 1);
    const Date next = Date::fromCivil(today.year(), today.month() + 1, 1);
    Table table{{"工号", std::string(NAME_HEADER), "组别"}};
    for (Date d = first; d < next; d = addDays(d, 1)) {
        table[0].push_back(std::to_string(d.month()) + "月" + std::to_string(d.day()) + "日");
    }
    for (std::size_t i = 0; i < STAFF.size(); ++i) {
        std::vector<std::string> row = {std::string(STAFF[i].number), std::string(STAFF[i].name),
                                        std::string(TEAM_NAMES[static_cast<std::size_t>(STAFF[i].team)])};
        for (Date d = first; d < next; d = addDays(d, 1)) row.emplace_back(shiftOf(i, d).cell);
        table.push_back(std::move(row));
    }
    return table;
}

}  // namespace corvana::sample
