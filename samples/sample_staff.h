#pragma once
// The staff of the sample call centre and who works when: the month's roster
// and the agent who takes a follow-up.
#include <cstddef>
#include <string_view>
#include <vector>

#include "intake/dates.h"
#include "samples/sample_support.h"

namespace corvana::sample {

enum class Team { delivery, afterSales, special };

struct Shift {
    std::string_view cell;  // as the roster writes it
    int startMinute = 0;
    int endMinute = 0;  // 0: a day off
    bool working() const { return endMinute > 0; }
};

std::string_view staffName(std::size_t staff);

Shift shiftOf(std::size_t staff, Date day);
// A minute of a working shift for a call, away from its very start and end.
int minuteInShift(Rng& rng, const Shift& shift);
// The staff member who takes a follow-up due on a day: one on shift, from
// the given teams when one of them is.
std::size_t agentFor(Rng& rng, const std::vector<Team>& teams, Date day);

// Number, name, team, then one column per day of today's month ("11月1日").
Table rosterTable(Date today);

}  // namespace corvana::sample
