/*
 * Drives one fluidsynth synthesiser through a single note. The constructor picks a drum or melodic
 * preset, sets the volume and pan controllers, widens the pitch-wheel range and strikes the key.
 * Each renderBlock call then sends the note-off once the block reaches the end frame, sets the
 * wheel from the pitch curve plus vibrato, and writes 64 interleaved frames. Lengths come from
 * note_timing's frame counts.
 */
#include "audio/note_render.h"

#include "audio/note_timing.h"
#include "audio/output_format.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvanta::audio {
namespace {

constexpr int kDrumChannel = 9;
constexpr int kDrumBank = 128;
// Vibrato: a quarter of a semitone each way, five and a half times a second, after a short
// plain start as a player would.
constexpr double kVibratoDepth = 0.25;
constexpr double kVibratoRate = 5.5;
constexpr double kVibratoDelaySeconds = 0.08;

bool hasPreset(fluid_synth_t* synth, int bank, int program)
{
    // Only the SoundFont at index 0 of the synth's stack is searched.
    fluid_sfont_t* font = fluid_synth_get_sfont(synth, 0);
    return font != nullptr && fluid_sfont_get_preset(font, bank, program) != nullptr;
}

int clampMidi(int v)
{
    return std::clamp(v, 0, 127);
}

} // namespace

NoteRender::NoteRender(fluid_synth_t* synth, const NoteRequest& note)
    : synth_(synth), note_(note), key_(note.key), total_(noteTotalFrames(note.durationMs)),
      end_(noteEndFrame(note.durationMs))
{
    selectInstrument(note.sound);
    // MIDI controller 7 is channel volume and 10 is pan; out-of-range values are clamped to
    // 0..127, not rejected.
    fluid_synth_cc(synth_, channel_, 7, clampMidi(note.sound.volume));
    fluid_synth_cc(synth_, channel_, 10, clampMidi(note.sound.pan));
    // Must match kBendRange so that wheelValue's mapping agrees with what the synth plays.
    fluid_synth_pitch_wheel_sens(synth_, channel_, kBendRange);
    fluid_synth_noteon(synth_, channel_, key_, midiVelocity(note.velocity));
}

void NoteRender::selectInstrument(const VoiceSound& sound)
{
    const int program = clampMidi(sound.program);
    if (sound.percussion) {
        // The drum kit the track names, else the standard kit; a SoundFont without any plays
        // the drum numbers as keys of its first instrument, as before there were kits.
        for (int p : {program, 0}) {
            if (hasPreset(synth_, kDrumBank, p)) {
                channel_ = kDrumChannel;
                fluid_synth_program_change(synth_, channel_, p);
                return;
            }
        }
    }
    channel_ = 0;
    fluid_synth_set_channel_type(synth_, channel_, CHANNEL_TYPE_MELODIC);
    // Bank numbers are clamped to the 14-bit MIDI range; a bank the font lacks falls back to bank
    // 0 of the same program.
    const int bank = std::clamp(sound.bank, 0, 16383);
    if (hasPreset(synth_, bank, program)) {
        fluid_synth_bank_select(synth_, channel_, bank);
        fluid_synth_program_change(synth_, channel_, program);
    } else if (hasPreset(synth_, 0, program)) {
        fluid_synth_program_change(synth_, channel_, program);
    }
    // Otherwise the channel keeps the SoundFont's first instrument.
}

// The curve is linear between points and is assumed sorted by `at`. It holds its first value
// before the first point and its last value after the last point. Example: with points (0, 0) and
// (0.5, 2), place 0.25 gives 1.0. Two points at the same place make a step.
double NoteRender::curveAt(const std::vector<PitchPoint>& curve, double place)
{
    if (curve.empty())
        return 0.0;
    if (place <= curve.front().at)
        return curve.front().semitones;
    for (std::size_t i = 1; i < curve.size(); ++i) {
        const PitchPoint& a = curve[i - 1];
        const PitchPoint& b = curve[i];
        if (place <= b.at) {
            const double span = b.at - a.at;
            if (span <= 0.0)
                return b.semitones;
            return a.semitones + (b.semitones - a.semitones) * (place - a.at) / span;
        }
    }
    return curve.back().semitones;
}

int NoteRender::wheelValue(double semitones)
{
    // Example: +12 gives 8192 + 0.5 × 8192 = 12288. +24 gives 16384, clamped to 16383, and −24
    // gives 0.
    const double v = 8192.0 + semitones / kBendRange * 8192.0;
    return static_cast<int>(std::clamp(std::lround(v), 0L, 16383L));
}

void NoteRender::renderBlock(float* out)
{
    // The note-off comes at the start of the block that contains end_, up to 63 frames early. For
    // example, with end_ = 100 it is sent at position 64. An end_ of 0 or less releases in the
    // first block.
    if (!released_ && pos_ + kBlockFrames > end_) {
        fluid_synth_noteoff(synth_, channel_, key_);
        released_ = true;
    }
    if (!note_.pitch.empty() || note_.vibrato) {
        // Place is the fraction of the held length, excluding the tail. It stays at 1 during the
        // release, so the curve's last value holds.
        const double place =
            end_ > 0 ? std::min(1.0, static_cast<double>(pos_) / static_cast<double>(end_)) : 1.0;
        double semis = curveAt(note_.pitch, place);
        const double seconds = static_cast<double>(pos_) / kSampleRate;
        // The phase counts from the end of the delay, so vibrato starts at zero with no jump.
        if (note_.vibrato && seconds > kVibratoDelaySeconds)
            semis += kVibratoDepth * std::sin(2.0 * std::numbers::pi * kVibratoRate *
                                              (seconds - kVibratoDelaySeconds));
        const int wheel = wheelValue(semis);
        // A bend is sent only when the rounded value changes. wheel_ starts at the centre, so a
        // zero offset sends nothing.
        if (wheel != wheel_) {
            fluid_synth_pitch_bend(synth_, channel_, wheel);
            wheel_ = wheel;
        }
    }
    // Left goes to the even slots and right to the odd slots of the same buffer, offsets 0 and 1
    // with stride 2, which gives interleaved stereo.
    fluid_synth_write_float(synth_, kBlockFrames, out, 0, 2, out, 1, 2);
    pos_ += kBlockFrames;
}

} // namespace corvanta::audio
