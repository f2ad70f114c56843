#include "song/song.h"

namespace corvanta::song {

std::string getNoteName(std::int64_t midi)
{
    static const char* const kNames[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                           "F#", "G",  "G#", "A",  "A#", "B"};
    // Floor division keeps negative numbers on the same scale: -1 is "B-2".
    std::int64_t octave = midi / 12;
    std::int64_t pc = midi % 12;
    if (pc < 0) {
        pc += 12;
        octave -= 1;
    }
    return std::string(kNames[pc]) + std::to_string(octave - 1);
}

const std::vector<std::int64_t>& standardTuningMIDI()
{
    static const std::vector<std::int64_t> kTuning = {64, 59, 55, 50, 45, 40};
    return kTuning;
}

Track defaultTrack()
{
    Track t;
    t.Name = "Guitar";
    t.TuningMIDI = standardTuningMIDI();
    for (auto m : t.TuningMIDI)
        t.Tuning.push_back(getNoteName(m));
    return t;
}

} // namespace corvanta::song
