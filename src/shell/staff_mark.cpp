/*
 * Turns song-wide positions into positions local to a staff that shows measureCount measures
 * starting at measureOffset. The caller's marks are updated in place, and each function returns
 * whether anything changed.
 */
#include "shell/staff_mark.h"

namespace corvanta::shell {

bool placeMark(Position& mark, std::int64_t measureOffset, std::int64_t measureCount,
               Position target)
{
    const std::int64_t local = target.measure - measureOffset;
    const bool inside = target.measure >= 0 && local >= 0 && local < measureCount;
    const Position next = inside ? Position{local, target.beat} : Position{};
    // A target off this staff clears the mark; if the mark is already clear, nothing changes.
    if (!inside && mark.measure == -1)
        return false;
    if (mark == next)
        return false;
    mark = next;
    return true;
}

bool placePassage(Position& first, Position& last, std::int64_t measureOffset,
                  std::int64_t measureCount, Position from, Position to)
{
    const std::int64_t end = measureOffset + measureCount;
    Position a{};
    Position b{};
    // The passage is kept only when it overlaps the staff. A start before the staff is clipped to
    // (0, 0), and an end after it to the whole last measure. Example: offset 4, count 4 and a
    // passage from 2 to 9 give (0, 0) to (3, -1).
    if (from.valid() && to.measure >= from.measure && to.measure >= measureOffset &&
        from.measure < end) {
        a = from.measure < measureOffset ? Position{0, 0}
                                         : Position{from.measure - measureOffset, from.beat};
        b = to.measure >= end ? Position{measureCount - 1, -1}
                              : Position{to.measure - measureOffset, to.beat};
    }
    if (a == first && b == last)
        return false;
    first = a;
    last = b;
    return true;
}

} // namespace corvanta::shell
