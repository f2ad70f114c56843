#pragma once

#include "audio/voice_engine.h"

#include <cstdint>

typedef struct _fluid_synth_t fluid_synth_t;

namespace corvanta::audio {

// Plays one note on a synthesiser of its own, block by block: sets the instrument (falling back
// to what the SoundFont has), volume and pan, strikes the key, follows the pitch curve and the
// vibrato, and releases the key when the note's length is over. Live playback and export both
// render notes this way, so they sound the same.
class NoteRender
{
public:
    static constexpr int kBlockFrames = 64;
    // The pitch wheel covers this many semitones each way, enough for a two-octave bend.
    static constexpr int kBendRange = 24;

    // `synth` is in its power-on state with a SoundFont loaded; it stays the caller's.
    NoteRender(fluid_synth_t* synth, const NoteRequest& note);

    // Frames the note renders: its length plus the release tail; -1 for a length the engine
    // cannot play.
    std::int64_t totalFrames() const { return total_; }
    // Frames rendered so far.
    std::int64_t position() const { return pos_; }
    // Renders the next block (kBlockFrames frames, interleaved stereo) into `out`.
    void renderBlock(float* out);

    // The MIDI channel the note was struck on: 9 for the drum kit, else 0.
    int channel() const { return channel_; }
    // The pitch-wheel value (0..16383, 8192 the middle) for an offset in semitones.
    static int wheelValue(double semitones);
    // The pitch offset at `place` (0..1) of the curve; 0 for an empty curve.
    static double curveAt(const std::vector<PitchPoint>& curve, double place);

private:
    void selectInstrument(const VoiceSound& sound);

    fluid_synth_t* synth_;
    NoteRequest note_;
    int channel_ = 0;
    int key_ = 0;
    std::int64_t total_ = 0;
    std::int64_t end_ = 0;
    std::int64_t pos_ = 0;
    bool released_ = false;
    int wheel_ = 8192;
};

} // namespace corvanta::audio
