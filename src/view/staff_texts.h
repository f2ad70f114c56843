#pragma once

#include "song/song.h"

#include <cstdint>
#include <string>

namespace corvanta::view {

// The passes an alternative ending covers, runs joined: bits 0-2 and 4 read "1.–3., 5.".
// Empty when no pass is set.
std::string endingLabel(std::int64_t alternatives);

// How often a repeat is played, as "×3"; empty for a measure that closes no repeat. The file
// stores the number of repeats, so a plain repeat (played twice) reads "×2".
std::string repeatCountText(std::int64_t repeatClose);

// Every direction of a measure (Segno, Coda, D.S. al Coda ...), joined by two spaces.
std::string directionText(const song::MeasureData& m);

// The marks of one beat in the row above the staff: fade-in, slap or pop, whammy bar, pick
// stroke and trill or tremolo picking, separated by spaces. Empty when it has none.
std::string beatMarkText(const song::BeatData& b);

// Chord name written over a beat: its own chord. A measure none of whose beats names a chord
// shows the measure's chord over its first beat.
std::string beatChordText(const song::MeasureData& m, std::size_t beat);

// The largest pitch a bend reaches, as guitarists write it: "¼", "½", "full", "1½", "2"...
// Empty when the bend never rises.
std::string bendAmountText(const song::BendEnvelope& bend);

// True when a bend comes back down after its highest point.
bool bendReleases(const song::BendEnvelope& bend);

} // namespace corvanta::view
