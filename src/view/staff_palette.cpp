/*
 * Holds the two fixed colour sets of the staff, dark and light, as compile-time constants filled
 * field by field. staffPalette returns a reference to one of them, chosen by the dark flag.
 */
#include "view/staff_palette.h"

namespace corvanta::view {

namespace {

// Lines and texts are light on a dark grey page here. The highlight roles from activeBeat to
// loopPassage carry a small fourth component, while most line and text colours have 255 there.
constexpr StaffPalette kDark{
    .background = {50, 50, 54, 255},
    .stringLine = {200, 200, 200, 210},
    .barLine = {220, 220, 220, 255},
    .fretText = {255, 255, 255, 255},
    .stringName = {0, 200, 180, 255},
    .secondaryText = {140, 140, 140, 255},
    .chord = {100, 150, 255, 255},
    .direction = {255, 120, 50, 255},
    .slide = {160, 160, 160, 200},
    .legato = {180, 180, 180, 200},
    .annotation = {80, 200, 80, 255},
    .accent = {255, 100, 100, 255},
    .bend = {100, 130, 255, 220},
    .ending = {200, 200, 200, 220},
    .grace = {200, 140, 80, 255},
    .activeBeat = {80, 170, 255, 55},
    .startPosition = {80, 220, 120, 60},
    .startMarker = {60, 220, 120, 220},
    .passage = {255, 200, 70, 38},
    .loopPassage = {255, 110, 190, 58},
    .loopBracket = {255, 130, 200, 230},
};

constexpr StaffPalette kLight{
    .background = {255, 255, 255, 255},
    .stringLine = {40, 40, 40, 210},
    .barLine = {30, 30, 30, 255},
    .fretText = {0, 0, 0, 255},
    .stringName = {0, 110, 100, 255},
    .secondaryText = {150, 150, 150, 255},
    .chord = {10, 60, 200, 255},
    .direction = {180, 60, 0, 255},
    .slide = {100, 100, 100, 200},
    .legato = {80, 80, 80, 200},
    .annotation = {30, 120, 30, 255},
    .accent = {200, 50, 50, 255},
    .bend = {60, 60, 180, 220},
    .ending = {30, 30, 30, 220},
    .grace = {100, 60, 0, 255},
    .activeBeat = {0, 140, 255, 40},
    .startPosition = {0, 180, 80, 45},
    .startMarker = {0, 160, 60, 200},
    .passage = {240, 170, 0, 48},
    .loopPassage = {220, 40, 150, 42},
    .loopBracket = {190, 20, 130, 220},
};

} // namespace

const StaffPalette& staffPalette(bool dark)
{
    // Both tables have static storage, so the returned reference stays valid for the whole run of
    // the program.
    return dark ? kDark : kLight;
}

} // namespace corvanta::view
