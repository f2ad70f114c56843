#include "audio/note_render.h"

#include "audio/builtin_soundfont.h"
#include "audio/sound_font.h"

#include <gtest/gtest.h>

#include <fluidsynth.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using corvanta::audio::builtinSoundFont;
using corvanta::audio::NoteRender;
using corvanta::audio::NoteRequest;
using corvanta::audio::PitchPoint;
using corvanta::audio::SoundFont;
using corvanta::audio::VoiceSound;

namespace {

constexpr const char* kGeneralMidiFont = "/usr/share/sounds/sf2/default-GM.sf2";

std::shared_ptr<SoundFont> fontFrom(std::vector<std::uint8_t> bytes)
{
    auto font = SoundFont::Parse(std::move(bytes));
    EXPECT_TRUE(font.ok());
    return font.ok() ? font.value() : nullptr;
}

// The General MIDI SoundFont of the system, parsed once for the whole suite.
std::shared_ptr<SoundFont> generalMidi()
{
    static const std::shared_ptr<SoundFont> font = []() -> std::shared_ptr<SoundFont> {
        std::ifstream in(kGeneralMidiFont, std::ios::binary);
        if (!in)
            return nullptr;
        return fontFrom({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    }();
    return font;
}

struct Selected
{
    int channel;
    int bank;
    int program;
};

// Where a note with `sound` lands on a synthesiser of `font`.
Selected select(SoundFont& font, VoiceSound sound)
{
    fluid_synth_t* synth = font.Acquire();
    NoteRequest r;
    r.key = 40;
    r.velocity = 0.8;
    r.durationMs = 100;
    r.sound = sound;
    NoteRender note(synth, r);
    int sfont = 0, bank = 0, program = 0;
    fluid_synth_get_program(synth, note.channel(), &sfont, &bank, &program);
    const Selected s{note.channel(), bank, program};
    font.Release(synth);
    return s;
}

} // namespace

// With a General MIDI SoundFont a drum note reaches the drum kit (channel 10, bank 128) and a
// bass note the bass program; an instrument the SoundFont lacks falls back to its first one.
TEST(NoteRender, EachNoteReachesItsInstrument)
{
    auto gm = generalMidi();
    if (!gm)
        GTEST_SKIP() << kGeneralMidiFont << " is not installed";
    struct Case
    {
        const char* name;
        VoiceSound sound;
        Selected want;
    };
    const Case cases[] = {
        {"drums", {0, 0, true, 100, 64}, {9, 128, 0}},
        {"room kit", {8, 0, true, 100, 64}, {9, 128, 8}},
        {"finger bass", {33, 0, false, 100, 64}, {0, 0, 33}},
        {"distortion guitar", {30, 0, false, 100, 64}, {0, 0, 30}},
        {"bank the font lacks: bank 0", {30, 5, false, 100, 64}, {0, 0, 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Selected s = select(*gm, c.sound);
        EXPECT_EQ(s.channel, c.want.channel);
        EXPECT_EQ(s.bank, c.want.bank);
        EXPECT_EQ(s.program, c.want.program);
    }
}

TEST(NoteRender, BuiltInPianoPlaysEveryInstrument)
{
    const auto bytes = builtinSoundFont();
    auto piano = fontFrom({bytes.begin(), bytes.end()});
    ASSERT_TRUE(piano);
    for (const VoiceSound sound :
         {VoiceSound{0, 0, true, 100, 64}, VoiceSound{33, 0, false, 100, 64}}) {
        const Selected s = select(*piano, sound);
        EXPECT_EQ(s.channel, 0);
        EXPECT_EQ(s.program, 0);
    }
}

// The pitch wheel follows the curve block by block and lets go of nothing before the end.
TEST(NoteRender, PitchWheelFollowsTheCurve)
{
    EXPECT_EQ(NoteRender::wheelValue(0.0), 8192);
    EXPECT_EQ(NoteRender::wheelValue(NoteRender::kBendRange), 16383);
    EXPECT_EQ(NoteRender::wheelValue(-NoteRender::kBendRange), 0);
    EXPECT_EQ(NoteRender::wheelValue(-100.0), 0);
    const std::vector<PitchPoint> curve = {{0.0, 0.0}, {0.5, 2.0}, {1.0, 2.0}};
    EXPECT_DOUBLE_EQ(NoteRender::curveAt(curve, 0.25), 1.0);
    EXPECT_DOUBLE_EQ(NoteRender::curveAt(curve, 0.9), 2.0);
    EXPECT_DOUBLE_EQ(NoteRender::curveAt({}, 0.5), 0.0);

    const auto bytes = builtinSoundFont();
    auto piano = fontFrom({bytes.begin(), bytes.end()});
    ASSERT_TRUE(piano);
    fluid_synth_t* synth = piano->Acquire();
    NoteRequest r;
    r.key = 60;
    r.velocity = 0.8;
    r.durationMs = 1000; // 44,100 frames
    r.pitch = curve;
    NoteRender note(synth, r);
    std::vector<float> block(2 * NoteRender::kBlockFrames);
    // A quarter of the way in, the bend is half done: one semitone.
    while (note.position() < 44100 / 4)
        note.renderBlock(block.data());
    int wheel = 0;
    fluid_synth_get_pitch_bend(synth, note.channel(), &wheel);
    EXPECT_NEAR(wheel, NoteRender::wheelValue(1.0), 20);
    while (note.position() < 44100 * 3 / 4)
        note.renderBlock(block.data());
    fluid_synth_get_pitch_bend(synth, note.channel(), &wheel);
    EXPECT_EQ(wheel, NoteRender::wheelValue(2.0));
    piano->Release(synth);
}
