#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Keeps a line that many connections would say alike (a port whose exit
// is down, under a scanner or a script that retries) to a few a minute:
// the first time it is said at once and a spell begins; the same line
// again within the spell is only counted.  When the spell ends with a
// count, one line tells it ("… and 1,234 more in the last minute") and a
// new spell begins; one that ends with nothing counted is over, and the
// line is said at once the next time.  Not thread-safe.
class SpellLog
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kSpell = std::chrono::minutes(1);

    // Whether `line` is to be said now.
    bool note(const std::string &line, Clock::time_point now);
    // The counts of the spells that ended by `now`, one line each.
    std::vector<std::string> due(Clock::time_point now);
    // When the next spell ends; none while no spell runs.
    std::optional<Clock::time_point> nextEnd() const;

    // "1,234".
    static std::string grouped(std::size_t count);

private:
    struct Spell
    {
        Clock::time_point end;
        std::size_t more = 0;
    };
    std::map<std::string, Spell> m_spells;
};
