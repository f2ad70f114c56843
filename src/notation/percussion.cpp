#include "notation/percussion.h"

namespace corvanta::notation {

DrumPlace drumPlace(int drum)
{
    switch (drum) {
    case 35: // acoustic bass drum
    case 36: // bass drum
        return {1, Notehead::Normal};
    case 37: // side stick
        return {5, Notehead::X};
    case 38: // snare
    case 40: // electric snare
        return {5, Notehead::Normal};
    case 39: // hand clap
        return {5, Notehead::X};
    case 41: // low floor tom
        return {2, Notehead::Normal};
    case 43: // high floor tom
        return {3, Notehead::Normal};
    case 45: // low tom
    case 47: // low-mid tom
        return {4, Notehead::Normal};
    case 48: // hi-mid tom
        return {6, Notehead::Normal};
    case 50: // high tom
        return {7, Notehead::Normal};
    case 42: // closed hi-hat
        return {9, Notehead::X};
    case 44: // pedal hi-hat
        return {-1, Notehead::X};
    case 46: // open hi-hat
        return {9, Notehead::CircleX};
    case 49: // crash
    case 57: // crash 2
        return {10, Notehead::X};
    case 51: // ride
    case 59: // ride 2
        return {8, Notehead::X};
    case 53: // ride bell
        return {8, Notehead::Diamond};
    case 52: // china
    case 55: // splash
        return {11, Notehead::X};
    case 54: // tambourine
        return {7, Notehead::X};
    case 56: // cowbell
        return {7, Notehead::Diamond};
    default:
        return {4, Notehead::Normal};
    }
}

} // namespace corvanta::notation
