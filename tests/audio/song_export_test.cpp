#include "audio/song_export.h"

#include "audio/builtin_soundfont.h"
#include "audio/note_render.h"
#include "audio/sound_font.h"
#include "playback/song_builder.h"

#include <gtest/gtest.h>

#include <cmath>

using corvanta::audio::builtinSoundFont;
using corvanta::audio::ExportSettings;
using corvanta::audio::renderSong;
using corvanta::audio::scheduleSong;
using corvanta::audio::SoundFont;
using corvanta::audio::wavBytes;
namespace pt = corvanta::playback::testing;
namespace song = corvanta::song;

namespace {

std::shared_ptr<SoundFont> piano()
{
    const auto bytes = builtinSoundFont();
    auto font = SoundFont::Parse({bytes.begin(), bytes.end()});
    EXPECT_TRUE(font.ok());
    return font.ok() ? font.value() : nullptr;
}

// Frames where the sound rises out of silence: the first frame above `threshold` after at
// least `gap` silent frames.
std::vector<std::size_t> onsets(const std::vector<float>& frames, float threshold, std::size_t gap)
{
    std::vector<std::size_t> out;
    std::size_t quiet = gap;
    for (std::size_t i = 0; i < frames.size() / 2; ++i) {
        const float v = std::max(std::fabs(frames[2 * i]), std::fabs(frames[2 * i + 1]));
        if (v > threshold) {
            if (quiet >= gap)
                out.push_back(i);
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return out;
}

// Staccato notes a second apart at 60 BPM: each sounds 250 ms and its tail ends 500 ms later,
// so every note rises out of silence. The second measure repeats, and a tempo change halves
// the pace of the last measure.
song::SongPtr spacedSong()
{
    auto stac = [](std::int64_t fret) {
        auto b = pt::beat(960, {fret});
        b.Notes[0].Staccato = true;
        return b;
    };
    song::MeasureData m1 = pt::measure(4, 4, {stac(0), pt::beat(960, {}), stac(2), stac(4)});
    song::MeasureData m2 = pt::measure(2, 4, {stac(5), stac(7)});
    m2.RepeatOpen = true;
    m2.RepeatClose = 2;
    song::MeasureData m3 = pt::measure(2, 4, {stac(9), stac(12)});
    auto s = std::make_shared<song::Song>(*pt::oneTrackSong({m1, m2, m3}, 60));
    s->TempoChanges.push_back({2, 0, 30});
    return s;
}

} // namespace

// The export places every note at the frame of its moment on the song's timeline (repeats and
// tempo changes included) and what comes out rises at those frames, within one 64-frame block.
TEST(SongExport, OnsetsMatchTheTimeline)
{
    auto font = piano();
    ASSERT_TRUE(font);
    const auto song = spacedSong();
    const auto notes = scheduleSong(*song, {});
    std::vector<std::uint64_t> frames;
    for (const auto& n : notes)
        frames.push_back(n.frame);
    // Seconds: 0, (rest), 2, 3 | 4, 5 | again 6, 7 | at 30 BPM 8, 10.
    const std::vector<std::uint64_t> expected = {
        0, 2 * 44100, 3 * 44100, 4 * 44100, 5 * 44100, 6 * 44100, 7 * 44100, 8 * 44100, 10 * 44100};
    EXPECT_EQ(frames, expected);

    const auto rendered = renderSong(*song, *font, {});
    ASSERT_TRUE(rendered.ok()) << rendered.error().text();
    // Between the notes the mix is exactly silent, so the first audible frame is the onset.
    const auto heard = onsets(*rendered, 1e-6f, 2000);
    ASSERT_EQ(heard.size(), expected.size());
    for (std::size_t i = 0; i < heard.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(heard[i] + 1, expected[i]);
        EXPECT_LT(heard[i], expected[i] + 64) << "late by " << heard[i] - expected[i];
    }
    // The song ends at 12 s (two beats of 2 s after 8 s), later than the last note's tail.
    EXPECT_EQ(rendered->size() / 2, 12 * 44100u);
}

TEST(SongExport, TempoOverrideAndMutedTracksShapeTheExport)
{
    const auto song = spacedSong();
    ExportSettings faster;
    faster.customBPM = 120; // twice the song's 60: every moment comes at half the time
    const auto quick = scheduleSong(*song, faster);
    ASSERT_EQ(quick.size(), 9u);
    EXPECT_EQ(quick[1].frame, 44100u);
    EXPECT_EQ(quick.back().frame, 5 * 44100u);

    corvanta::playback::TrackMix mix;
    mix.SetMuted(0, true);
    ExportSettings muted;
    muted.mix = &mix;
    EXPECT_TRUE(scheduleSong(*song, muted).empty());
}

TEST(SongExport, CancelledRenderReportsIt)
{
    auto font = piano();
    ASSERT_TRUE(font);
    const auto rendered = renderSong(*spacedSong(), *font, {}, [](double) { return false; });
    ASSERT_FALSE(rendered.ok());
    EXPECT_EQ(rendered.error().text(), "export: cancelled");
}

TEST(SongExport, WavIsSixteenBitStereoAtTheOutputRate)
{
    const std::vector<float> frames = {0.0f, 1.0f, -1.0f, 0.5f, 2.0f, -3.0f};
    const auto wav = wavBytes(frames);
    ASSERT_EQ(wav.size(), 44u + 12u);
    auto u16 = [&](std::size_t at) { return wav[at] | wav[at + 1] << 8; };
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(u16(at) | u16(at + 2) << 16);
    };
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(u32(4), 36u + 12u);
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u16(20), 1);      // integer PCM
    EXPECT_EQ(u16(22), 2);      // stereo
    EXPECT_EQ(u32(24), 44100u); // frames per second
    EXPECT_EQ(u16(34), 16);     // bits
    EXPECT_EQ(u32(40), 12u);
    // 0, full scale, negative full scale, half, and values beyond full scale held at it.
    const std::vector<int> want = {0, 32767, -32767, 16384, 32767, -32767};
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(static_cast<std::int16_t>(u16(44 + 2 * i)), want[i]) << i;
}

// The export hears ties and legato slides as playback does: a note tied over the bar line
// into a slower measure rings through its continuation, a legato slide carries on into its
// target without striking it, and the glide ends on the target's pitch.
TEST(SongExport, TiesAndLegatoSlidesSoundThroughTheirContinuations)
{
    auto noteOn = [](std::int64_t fret, std::int64_t slide = 0, bool tied = false) {
        song::NoteData n;
        n.String = 1;
        n.Fret = fret;
        n.SlideType = slide;
        n.TieDestination = tied;
        return n;
    };
    auto beatOf = [](std::int64_t duration, song::NoteData n) {
        song::BeatData b;
        b.Duration = duration;
        b.Notes = {n};
        return b;
    };
    song::MeasureData m1 = pt::measure(4, 4, {beatOf(1920, noteOn(3)), beatOf(1920, noteOn(7))});
    song::MeasureData m2 = pt::measure(
        4, 4,
        {beatOf(960, noteOn(0, 0, true)), beatOf(960, noteOn(5, 2)), beatOf(1920, noteOn(7))});
    auto s = std::make_shared<song::Song>(*pt::oneTrackSong({m1, m2}, 120));
    s->TempoChanges.push_back({1, 0, 60});

    const auto notes = scheduleSong(*s, {});
    ASSERT_EQ(notes.size(), 3u); // the legato slide's target is not struck
    EXPECT_EQ(notes[0].frame, 0u);
    EXPECT_EQ(notes[0].note.durationMs, 1000);
    // A half at 120 BPM (1 s), then the tied quarter at 60 BPM (1 s).
    EXPECT_EQ(notes[1].frame, 44100u);
    EXPECT_EQ(notes[1].note.durationMs, 2000);
    // The slide's own quarter (1 s) and its target's half (2 s) in one sound, two frets up by
    // the end of the first second.
    EXPECT_EQ(notes[2].frame, 3 * 44100u);
    EXPECT_EQ(notes[2].note.durationMs, 3000);
    const auto& pitch = notes[2].note.pitch;
    EXPECT_DOUBLE_EQ(corvanta::audio::NoteRender::curveAt(pitch, 0.0), 0.0);
    EXPECT_DOUBLE_EQ(corvanta::audio::NoteRender::curveAt(pitch, 1.0 / 3), 2.0);
    EXPECT_DOUBLE_EQ(corvanta::audio::NoteRender::curveAt(pitch, 1.0), 2.0);
}
