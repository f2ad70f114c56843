#pragma once

#include "view/draw_list.h"

namespace corvanta::view {

// The colours of one look of the staff, one field per role.
struct StaffPalette
{
    Color background;    // erase boxes (the page colour)
    Color stringLine;    // string lines
    Color barLine;       // bar lines, repeat signs, repeat dots
    Color fretText;      // fret labels
    Color stringName;    // string names
    Color secondaryText; // measure numbers, time signatures
    Color chord;         // chord names
    Color direction;     // direction texts
    Color slide;         // slide lines
    Color legato;        // hammer-on and pull-off letters, ties
    Color annotation;    // annotation row, span lines, trill zigzag
    Color accent;        // accent marks
    Color bend;          // bend curves and arrows
    Color ending;        // alternative-ending brackets and numbers
    Color grace;         // grace-note texts
    Color activeBeat;    // beat being played
    Color startPosition; // selected beat
    Color startMarker;   // triangle over the selected beat
    Color passage;       // band behind the beats of the chosen passage
    Color loopPassage;   // the same band while the loop plays it
    Color loopBracket;   // bracket under the looped passage
};

// The dark or the light look.
const StaffPalette& staffPalette(bool dark);

} // namespace corvanta::view
