#pragma once

#include "audio/voice_engine.h"
#include "core/error.h"
#include "core/event_bus.h"
#include "core/event_data.h"
#include "core/song_info.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace corvanta::audio {

// Returns the summary of the current song, or null when no song is open.
using SongInfoFn = core::SongInfoFn;

// One synthesiser note worked out from a `note` event.
struct VoiceNote
{
    int pitch = 0;         // MIDI key
    double velocity = 0.0; // 0..1
    std::int64_t lengthMs = 0;

    bool operator==(const VoiceNote&) const = default;
};

// Works out the note the default voice plays for a `note` payload: pitch from the track's
// tuning and the fret (an octave up for harmonics), loudness and length from the effects and
// "sounding_ns" (else the beat's length at the song's tempo). Nothing for tied continuations,
// for notes a legato slide runs into ("slide_destination") and for notes that cannot be placed.
std::optional<VoiceNote> voiceNoteFor(const core::EventMap& payload, const core::SongInfo& song);

// The whole note for a `note` payload: `voiceNoteFor`'s pitch, loudness and length, played with
// the track's instrument ("program", "bank", "percussion", "volume", "pan"); on the drum kit the
// key is the note's "drum". Bends, the tremolo bar and slides become a pitch curve (a slide to
// the next note follows "glide"; a bend stays within the note's own "length_ns"), "vibrato" a
// wobble, and "due_ns" (steady clock) the moment the note is due. Nothing where `voiceNoteFor`
// gives nothing, and nothing for a muted track.
std::optional<NoteRequest> voiceRequestFor(const core::EventMap& payload,
                                           const core::SongInfo& song);

// The pitch curve of a bend or tremolo-bar payload ("points" with "position" 0..60 and "value"
// in fiftieths of a semitone); empty when it has no points.
std::vector<PitchPoint> bendCurve(const core::EventMap& curve);

// The `note` handler: plays the event's note through `engine` unless a plugin has taken
// playback over or there is no song.
void playDefaultVoiceNote(VoiceEngine& engine, const SongInfoFn& currentSong,
                          const core::EventData& payload);

// Installs the default playback voice: loads `soundFont` into `engine` (unless a plugin already
// loaded its own) and subscribes the note handler to `note` on `bus`. On a load error the
// handler is not installed and the engine's error is returned. `engine` and `currentSong` must
// outlive the subscription.
core::Status InitDefaultPlayback(core::EventBus& bus, VoiceEngine& engine, SongInfoFn currentSong,
                                 std::span<const std::uint8_t> soundFont);

} // namespace corvanta::audio
