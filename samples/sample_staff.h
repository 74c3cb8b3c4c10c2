#pragma once
// The staff of the sample call centre and who works when: the month's roster
// and the agents on shift for a day's follow-ups.
#include <cstddef>
#include <string>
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

// A minute of a working shift for a call, away from its very start and end.
int minuteInShift(Rng& rng, const Shift& shift);

class Staff {
public:
    // The twenty of the sample, and as many more as a larger centre has (up
    // to 600 more), each with a name of their own.
    explicit Staff(std::size_t count);

    std::size_t size() const { return members_.size(); }
    std::string_view name(std::size_t member) const { return members_[member].name; }
    Shift shiftOf(std::size_t member, Date day) const;
    // Who can take the day's follow-ups: those on shift from the given teams,
    // or anyone on shift when none of them is (member 0 when no one is).
    std::vector<std::size_t> agentsOn(Date day, const std::vector<Team>& teams) const;

    // Number, name, team, then one column per day of today's month ("11月1日").
    std::string rosterCsv(Date today) const;

private:
    struct Member {
        std::string number;
        std::string name;
        Team team;
    };
    std::vector<Member> members_;
};

}  // namespace corvana::sample
