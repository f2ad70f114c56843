#include "playback/road_map.h"

#include <algorithm>
#include <optional>

namespace corvanta::playback {

namespace {

using song::DirectionKind;
using song::MeasureData;

// What a pass after a jump plays up to.
enum class Goal { End, Fine, Coda, DoubleCoda };

enum class Target { Start, Segno, SegnoSegno };

struct Jump
{
    Target target;
    Goal goal;
};

std::optional<Jump> jumpOf(DirectionKind kind)
{
    switch (kind) {
    // A bare D.C. or D.S. ends at Fine when the score has one, otherwise at the end.
    case DirectionKind::DaCapo:
    case DirectionKind::DaCapoAlFine:
        return Jump{Target::Start, Goal::Fine};
    case DirectionKind::DaCapoAlCoda:
        return Jump{Target::Start, Goal::Coda};
    case DirectionKind::DaCapoAlDoubleCoda:
        return Jump{Target::Start, Goal::DoubleCoda};
    case DirectionKind::DaSegno:
    case DirectionKind::DaSegnoAlFine:
        return Jump{Target::Segno, Goal::Fine};
    case DirectionKind::DaSegnoAlCoda:
        return Jump{Target::Segno, Goal::Coda};
    case DirectionKind::DaSegnoAlDoubleCoda:
        return Jump{Target::Segno, Goal::DoubleCoda};
    case DirectionKind::DaSegnoSegno:
    case DirectionKind::DaSegnoSegnoAlFine:
        return Jump{Target::SegnoSegno, Goal::Fine};
    case DirectionKind::DaSegnoSegnoAlCoda:
        return Jump{Target::SegnoSegno, Goal::Coda};
    case DirectionKind::DaSegnoSegnoAlDoubleCoda:
        return Jump{Target::SegnoSegno, Goal::DoubleCoda};
    default:
        return std::nullopt;
    }
}

bool has(const MeasureData& m, DirectionKind kind)
{
    return std::any_of(m.Directions.begin(), m.Directions.end(),
                       [kind](const song::DirectionMark& d) { return d.Kind == kind; });
}

std::string number(std::int64_t measure)
{
    return std::to_string(measure + 1);
}

class Walker
{
public:
    explicit Walker(const std::vector<MeasureData>& measures)
        : ms_(measures), count_(static_cast<std::int64_t>(measures.size())),
          taken_(measures.size(), 0), liveEnding_(measures.size(), false),
          endsSection_(measures.size(), false)
    {
        findEndingGroups();
    }

    RoadMap walk()
    {
        while (i_ < count_) {
            if (map_.steps.size() >= kMaxRoadSteps)
                return writtenOrder();
            const MeasureData& m = at(i_);
            if (!arrivedByRepeat_) {
                if (m.RepeatOpen || (!liveEnding_[idx(i_)] && sectionClosed_))
                    beginSection(i_);
            }
            arrivedByRepeat_ = false;
            if (liveEnding_[idx(i_)]) {
                // Leaving endings that hold the close, whichever pass this is, closes the
                // section.
                if (endsSection_[idx(i_)])
                    sectionClosed_ = true;
                if (!endingHolds(m, pass_)) {
                    // A pass that has played its own ending goes back at the group's repeat
                    // close even when the close is written on a later ending only.
                    if (playedEnding_ && !afterJump_ && m.RepeatClose > 0 &&
                        pass_ < m.RepeatClose) {
                        repeatSection();
                        continue;
                    }
                    ++i_;
                    continue;
                }
                playedEnding_ = true;
            }
            map_.steps.push_back({i_, pass_});
            if (m.RepeatClose > 0) {
                if (!afterJump_ && pass_ < m.RepeatClose) {
                    repeatSection();
                    continue;
                }
                sectionClosed_ = true;
            }
            if (!followDirections(m))
                break;
        }
        if (afterJump_ && (goal_ == Goal::Coda || goal_ == Goal::DoubleCoda) && !goalReached_)
            note("the jump from measure " + number(jumpFrom_) + " found no \"To " +
                 std::string(goal_ == Goal::Coda ? "Coda" : "Double Coda") +
                 "\" sign and played on to the end");
        return std::move(map_);
    }

private:
    static std::size_t idx(std::int64_t i) { return static_cast<std::size_t>(i); }
    const MeasureData& at(std::int64_t i) const { return ms_[idx(i)]; }

    // Endings count only where a repeat brings the player back over them: a run of measures
    // with endings needs a repeat close inside it or after it, before the next repeat begins.
    // Other endings are played every time.
    void findEndingGroups()
    {
        std::int64_t i = 0;
        while (i < count_) {
            if (at(i).RepeatAlternative == 0) {
                ++i;
                continue;
            }
            std::int64_t end = i;
            bool closes = false;
            for (; end < count_ && at(end).RepeatAlternative != 0; ++end)
                closes = closes || at(end).RepeatClose > 0;
            // Endings may also sit inside a section whose close comes after them.
            bool closedLater = false;
            for (std::int64_t j = end; !closes && j < count_ && !at(j).RepeatOpen; ++j) {
                if (at(j).RepeatClose > 0) {
                    closedLater = true;
                    break;
                }
            }
            if (closes || closedLater) {
                for (std::int64_t k = i; k < end; ++k) {
                    liveEnding_[idx(k)] = true;
                    endsSection_[idx(k)] = closes;
                }
            } else {
                note("the ending at measure " + number(i) +
                     " closes no repeat and is played every time");
            }
            i = end;
        }
    }

    static bool endingHolds(const MeasureData& m, std::int64_t pass)
    {
        return pass >= 1 && pass <= 63 && ((m.RepeatAlternative >> (pass - 1)) & 1) != 0;
    }

    void repeatSection()
    {
        ++pass_;
        i_ = sectionStart_;
        arrivedByRepeat_ = true;
        sectionClosed_ = false;
        playedEnding_ = false;
    }

    void beginSection(std::int64_t i)
    {
        sectionStart_ = i;
        sectionClosed_ = false;
        playedEnding_ = false;
        pass_ = afterJump_ ? lastPass(i) : 1;
    }

    // After a jump a repeat section is played once, as its last pass: the pass count of the
    // first repeat close from `i` on, before another section begins.
    std::int64_t lastPass(std::int64_t i) const
    {
        for (std::int64_t j = i; j < count_; ++j) {
            if (j > i && at(j).RepeatOpen)
                break;
            if (at(j).RepeatClose > 0)
                return at(j).RepeatClose;
        }
        return 1;
    }

    // Acts on the directions at the end of measure i_: false when the piece ends here.
    bool followDirections(const MeasureData& m)
    {
        if (afterJump_) {
            if (goal_ == Goal::Fine && has(m, DirectionKind::Fine))
                return false;
            if ((goal_ == Goal::Coda && has(m, DirectionKind::DaCoda)) ||
                (goal_ == Goal::DoubleCoda && has(m, DirectionKind::DaDoubleCoda))) {
                const DirectionKind sign =
                    goal_ == Goal::Coda ? DirectionKind::Coda : DirectionKind::DoubleCoda;
                goalReached_ = true;
                goal_ = Goal::End;
                if (const auto target = findSign(sign, i_, true)) {
                    jumpTo(*target);
                    return true;
                }
                note("\"To " + std::string(sign == DirectionKind::Coda ? "Coda" : "Double Coda") +
                     "\" at measure " + number(i_) + " has no sign to go to and is ignored");
            }
        }
        for (const song::DirectionMark& d : m.Directions) {
            const auto jump = jumpOf(d.Kind);
            const auto bit = std::uint32_t{1} << static_cast<unsigned>(d.Kind);
            if (!jump || (taken_[idx(i_)] & bit) != 0)
                continue;
            taken_[idx(i_)] |= bit;
            const auto target = jump->target == Target::Start ? std::optional<std::int64_t>(0)
                                : jump->target == Target::Segno
                                    ? findSign(DirectionKind::Segno, i_, false)
                                    : findSign(DirectionKind::SegnoSegno, i_, false);
            if (!target) {
                note("\"" + d.Text + "\" at measure " + number(i_) +
                     " has no sign to go to and is ignored");
                continue;
            }
            afterJump_ = true;
            goal_ = jump->goal;
            goalReached_ = false;
            jumpFrom_ = i_;
            jumpTo(*target);
            return true;
        }
        ++i_;
        return true;
    }

    void jumpTo(std::int64_t target)
    {
        i_ = target;
        beginSection(target);
        // The section begun here must not be begun again on arrival.
        arrivedByRepeat_ = true;
    }

    // A sign to jump to. Codas are looked for after `from` first, segni before or at it first;
    // either way any such sign in the score is better than none.
    std::optional<std::int64_t> findSign(DirectionKind sign, std::int64_t from, bool forward) const
    {
        if (forward) {
            for (std::int64_t j = from + 1; j < count_; ++j)
                if (has(at(j), sign))
                    return j;
            for (std::int64_t j = 0; j <= from; ++j)
                if (has(at(j), sign))
                    return j;
        } else {
            for (std::int64_t j = from; j >= 0; --j)
                if (has(at(j), sign))
                    return j;
            for (std::int64_t j = from + 1; j < count_; ++j)
                if (has(at(j), sign))
                    return j;
        }
        return std::nullopt;
    }

    RoadMap writtenOrder()
    {
        RoadMap plain;
        plain.notes = std::move(map_.notes);
        plain.notes.push_back("the repeats would play more than " + std::to_string(kMaxRoadSteps) +
                              " measures; every measure is played once in written order");
        for (std::int64_t j = 0; j < count_; ++j)
            plain.steps.push_back({j, 1});
        return plain;
    }

    void note(std::string text)
    {
        if (std::find(map_.notes.begin(), map_.notes.end(), text) == map_.notes.end())
            map_.notes.push_back(std::move(text));
    }

    const std::vector<MeasureData>& ms_;
    const std::int64_t count_;
    // Per measure: the jump directions already taken there, one bit per DirectionKind.
    std::vector<std::uint32_t> taken_;
    std::vector<bool> liveEnding_;
    // Per live ending: its group holds the section's repeat close.
    std::vector<bool> endsSection_;
    RoadMap map_;

    std::int64_t i_ = 0;
    std::int64_t pass_ = 1;
    std::int64_t sectionStart_ = 0;
    bool sectionClosed_ = false;
    // This pass has played a measure of the section's endings.
    bool playedEnding_ = false;
    bool arrivedByRepeat_ = false;
    bool afterJump_ = false;
    Goal goal_ = Goal::End;
    bool goalReached_ = false;
    std::int64_t jumpFrom_ = -1;
};

} // namespace

std::size_t RoadMap::firstStepOf(std::int64_t measure) const
{
    for (std::size_t s = 0; s < steps.size(); ++s)
        if (steps[s].measure == measure)
            return s;
    return steps.size();
}

RoadMap buildRoadMap(const song::Song& song)
{
    if (song.Tracks.empty())
        return {};
    return Walker(song.Tracks.front().Measures).walk();
}

std::string describeSteps(const RoadMap& map)
{
    std::string out;
    std::size_t s = 0;
    while (s < map.steps.size()) {
        std::size_t e = s;
        while (e + 1 < map.steps.size() && map.steps[e + 1].measure == map.steps[e].measure + 1)
            ++e;
        if (!out.empty())
            out += ' ';
        out += number(map.steps[s].measure);
        if (e > s)
            out += "-" + number(map.steps[e].measure);
        s = e + 1;
    }
    return out;
}

} // namespace corvanta::playback
