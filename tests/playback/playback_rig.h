#pragma once

#include "playback/event_log.h"
#include "playback/fake_clock.h"
#include "playback/payloads.h"
#include "playback/playback.h"

#include <chrono>
#include <memory>
#include <sstream>
#include <string>

namespace corvanta::playback::testing {

inline constexpr std::chrono::nanoseconds kOrigin = std::chrono::seconds(1000);

// A sequencer on virtual time with every event recorded.
struct Rig
{
    core::EventBus bus;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(kOrigin);
    EventLog log{bus, *clock};
    Playback playback{bus, clock};

    // Plays `song` from the position to its end (or until the test stops it).
    void playAll(const song::SongPtr& song, std::int64_t m = 0, std::int64_t b = 0)
    {
        playback.StartFrom(song, m, b);
        playback.WaitForWorkers();
    }

    // The run as text: "b<measure>.<beat>" per beat, "p<measure>.<pulse>" per metronome
    // pulse, "c<click>" per count-in click, "stop<completed>" and, with `notes`,
    // "n<track>.<measure>.<beat>:<fret>" per note, each "@" its time in ticks at `bpm` since the
    // run began (with the rest in ns when the time is not a whole number of ticks).
    std::string trace(std::int64_t bpm = 120, bool notes = false) const
    {
        const std::int64_t tick = tickNanoseconds(bpm);
        std::ostringstream out;
        for (const EventLog::Entry& e : log.entries()) {
            std::string what;
            if (e.name == kBeatInMeasureEvent)
                what = "b" + std::to_string(intField(e.data, "measure")) + "." +
                       std::to_string(intField(e.data, "beat_in_measure"));
            else if (e.name == kMetronomePulseEvent)
                what = "p" + std::to_string(intField(e.data, "measure")) + "." +
                       std::to_string(intField(e.data, "musical_beat"));
            else if (e.name == kCountInEvent)
                what = "c" + std::to_string(intField(e.data, "click"));
            else if (e.name == kPlaybackStopEvent)
                what = std::string("stop") + (e.data->at("completed").asBool() ? "1" : "0");
            else if (notes && e.name == kNoteEvent)
                what = "n" + std::to_string(intField(e.data, "track")) + "." +
                       std::to_string(intField(e.data, "measure")) + "." +
                       std::to_string(intField(e.data, "beat")) + ":" +
                       std::to_string(intField(e.data, "fret"));
            else
                continue;
            const std::int64_t ns = (e.at - kOrigin).count();
            out << (out.tellp() > 0 ? " " : "") << what << "@" << ns / tick;
            if (ns % tick != 0)
                out << "+" << ns % tick << "ns";
        }
        return out.str();
    }

    // The measures of the run's beats, 1-based, one per measure change: "1 2 3 1 2 4".
    std::string measures() const
    {
        std::string out;
        std::int64_t last = 0;
        std::int64_t lastBeat = 0;
        for (const EventLog::Entry& e : log.named(kBeatInMeasureEvent)) {
            const std::int64_t m = intField(e.data, "measure");
            const std::int64_t b = intField(e.data, "beat_in_measure");
            if (m != last || b <= lastBeat)
                out += (out.empty() ? "" : " ") + std::to_string(m);
            last = m;
            lastBeat = b;
        }
        return out;
    }
};

} // namespace corvanta::playback::testing
