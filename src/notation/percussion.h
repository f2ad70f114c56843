#pragma once

namespace corvanta::notation {

enum class Notehead {
    Normal,
    // Cymbals and hi-hats; also a dead note on a pitched staff.
    X,
    // The open hi-hat.
    CircleX,
    // The ride bell and the cowbell.
    Diamond,
};

// Where a General MIDI drum is written on a five-line percussion staff: its staff position
// (half spaces above the bottom line, as for pitches) and its notehead. The common drum-set
// key: bass drum in the bottom space, snare in the third space, toms from the top space down,
// hi-hat above the staff, crash on the ledger line above, ride on the top line, pedal hi-hat
// below the staff. Pieces without a place of their own stand on the middle line.
struct DrumPlace
{
    int position = 4;
    Notehead head = Notehead::Normal;

    bool operator==(const DrumPlace&) const = default;
};

DrumPlace drumPlace(int drum);

} // namespace corvanta::notation
