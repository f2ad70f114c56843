#pragma once

#include "song/song.h"

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace corvanta::view {

// Called with (measure index in the track, beat index) when the user clicks a beat.
using BeatClickedFn = std::function<void(int measure, int beat)>;

// What a tab staff shows. Kept apart from the widget so that drawing and hit testing can be
// built and checked without a window.
struct TabStaffFields
{
    // A view into the track's measure list: the song must outlive the staff, which never
    // copies or changes the measures.
    std::span<const song::MeasureData> Measures;
    // One name per string, top line (string 1) first; empty means six strings e B G D A E.
    std::vector<std::string> Tuning;
    bool DarkMode = false;
    // A drum track: one line per kit piece it strikes instead of one per string.
    bool Percussion = false;
    // Stems, beams, flags, dots, tuplets and rests under the tab.
    bool ShowRhythm = true;
    // More of the track follows on another page: the last line is filled like the others.
    bool Continues = false;
    // Index within the track of Measures[0]; added to the measure a click reports.
    int MeasureOffset = 0;
    // Highlights, as indices into Measures and their beats; -1 for none.
    int ActiveMeasure = -1;
    int ActiveBeat = -1;
    int SelectedMeasure = -1;
    int SelectedBeat = -1;
    // The passage chosen for practice, both ends included, as indices into Measures and their
    // beats; a last beat of -1 runs to the end of its measure. PassageFirstMeasure -1: none.
    // A passage that runs on past this staff is cut to its measures by whoever sets it.
    int PassageFirstMeasure = -1;
    int PassageFirstBeat = -1;
    int PassageLastMeasure = -1;
    int PassageLastBeat = -1;
    // Whether playback loops over the passage, which then shows in its own tone and bracket.
    bool LoopOn = false;
    BeatClickedFn OnBeatClicked;
};

} // namespace corvanta::view
