// libFuzzer harness for the score-file entry point. Besides the sanitizers' findings it traps
// when an accepted song breaks the shape every consumer relies on.

#include "song/gp_file.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace {

void checkShape(const corvanta::song::Song& song)
{
    if (song.Tracks.empty() || song.Title.empty())
        __builtin_trap();
    const auto measures = song.Tracks.front().Measures.size();
    for (const auto& track : song.Tracks) {
        if (track.Measures.size() != measures || track.Tuning.size() != track.TuningMIDI.size())
            __builtin_trap();
        for (const auto& measure : track.Measures)
            for (const auto& beat : measure.Beats)
                if (beat.Notes.size() > 7 || beat.Duration <= 0)
                    __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto result = corvanta::song::parseGPFile(std::span<const std::uint8_t>(data, size));
    if (result.ok())
        checkShape(*result);
    return 0;
}
