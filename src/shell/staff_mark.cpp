#include "shell/staff_mark.h"

namespace corvanta::shell {

bool placeMark(Position& mark, std::int64_t measureOffset, std::int64_t measureCount,
               Position target)
{
    const std::int64_t local = target.measure - measureOffset;
    const bool inside = target.measure >= 0 && local >= 0 && local < measureCount;
    const Position next = inside ? Position{local, target.beat} : Position{};
    if (!inside && mark.measure == -1)
        return false;
    if (mark == next)
        return false;
    mark = next;
    return true;
}

} // namespace corvanta::shell
