/*
 * Holds back repeated lines with one map entry per line text. note() opens a spell or counts into
 * it, and due() closes the ended ones; nextEnd() gives the time at which due() next has work.
 * Entries are removed in due() alone, so it must be called for the map to shrink.
 */
#include "spell_log.h"

#include <algorithm>

bool SpellLog::note(const std::string &line, Clock::time_point now)
{
    const auto found = m_spells.find(line);
    if (found == m_spells.end() || found->second.end <= now) {
        // A spell whose end has passed unseen: its count is told first, by due().
        if (found != m_spells.end() && found->second.more > 0) {
            ++found->second.more;
            return false;
        }
        // Reached for a new line, or for an ended spell with nothing counted, which is
        // overwritten.
        m_spells[line] = Spell{now + kSpell, 0};
        return true;
    }
    ++found->second.more;
    return false;
}

std::vector<std::string> SpellLog::due(Clock::time_point now)
{
    std::vector<std::string> lines;
    for (auto it = m_spells.begin(); it != m_spells.end();) {
        Spell &spell = it->second;
        if (spell.end > now) {
            ++it;
            continue;
        }
        if (spell.more == 0) {
            it = m_spells.erase(it);
            continue;
        }
        lines.push_back(it->first + " and " + grouped(spell.more) + " more in the last minute");
        // The new spell runs from `now`, not from the old end, so a late call does not shorten it.
        spell = Spell{now + kSpell, 0};
        ++it;
    }
    return lines;
}

std::optional<SpellLog::Clock::time_point> SpellLog::nextEnd() const
{
    if (m_spells.empty())
        return std::nullopt;
    return std::min_element(m_spells.begin(), m_spells.end(),
                            [](const auto &a, const auto &b) { return a.second.end < b.second.end; })
        ->second.end;
}

std::string SpellLog::grouped(std::size_t count)
{
    std::string digits = std::to_string(count);
    // Works from the right so that earlier positions stay valid: 1234567 gets commas at 4, then 1,
    // giving 1,234,567.
    for (auto at = std::ptrdiff_t(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(std::size_t(at), 1, ',');
    return digits;
}
