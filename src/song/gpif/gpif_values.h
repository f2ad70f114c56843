#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Fixed vocabularies of the GPIF master bars and rhythms.
namespace corvanta::song::gpif {

// Key name ("G major", "Em minor") from the texts of a master bar's key; empty when the
// accidental count is not an integer from -6 to 6.
std::string gp6KeyName(std::string_view accidentalCount, std::string_view transposeAs,
                       std::string_view mode);

// Duration in ticks of a rhythm. The identifier is not used. Both tuplets shorten the value;
// a tuplet whose numbers are not positive integers is ignored.
std::int64_t gp6RhythmTicks(std::string_view id, std::string_view noteValue, std::string_view dots,
                            std::string_view tupletNum, std::string_view tupletDen,
                            std::string_view secondaryNum = {}, std::string_view secondaryDen = {});

// Display text of a direction word ("DaCapoAlFine" gives "D.C. al Fine"); empty when unknown.
std::string_view directionText(std::string_view word);

// Bit set of alternative endings from a list of ending numbers ("1 2" gives 3).
std::int64_t alternateEndingBits(std::string_view text);

} // namespace corvanta::song::gpif
