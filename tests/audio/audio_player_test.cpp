#include "audio/audio_player.h"

#include "audio/engine_fixture.h"
#include "audio/note_timing.h"
#include "audio/wav_builder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

using corvanta::audio::builtinSoundFont;
using corvanta::audio::builtinSoundFontNotice;
using corvanta::audio::midiVelocity;
using corvanta::audio::noteTotalFrames;
using corvanta::audio::testing::CapturedEngine;
using corvanta::audio::testing::lastSoundingFrame;
using corvanta::audio::testing::pcm16;
using corvanta::audio::testing::peak;
using corvanta::audio::testing::WavBuilder;

namespace {

// A WAV file in the test's temporary folder, removed afterwards.
struct TempWav
{
    explicit TempWav(const std::vector<std::uint8_t>& bytes, const std::string& name = "s.wav")
        // ctest runs tests as parallel processes sharing one temporary folder.
        : path(::testing::TempDir() + "corvanta_" + std::to_string(::getpid()) + "_" + name)
    {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    ~TempWav() { std::remove(path.c_str()); }
    std::string path;
};

std::vector<std::uint8_t> monoWav(const std::vector<std::int16_t>& samples, std::uint32_t rate)
{
    return WavBuilder().fmt(1, 1, rate, 16).data(pcm16(samples)).bytes();
}

} // namespace

TEST(AudioPlayer, SampleIdsCountFromOneAndFailedLoadsUseNone)
{
    CapturedEngine e;
    TempWav good(monoWav({1, 2, 3}, 44100));
    auto first = e.player->LoadWAV(good.path);
    ASSERT_TRUE(first.ok()) << first.error().text();
    EXPECT_EQ(first.value(), 1);

    auto missing = e.player->LoadWAV("/nonexistent/x.wav");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().text(),
              "audio: open wav \"/nonexistent/x.wav\": No such file or directory");

    auto second = e.player->LoadWAV(good.path);
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second.value(), 2);
}

TEST(AudioPlayer, OutputFailureIsReportedAndRetriedOnTheNextLoad)
{
    CapturedEngine e;
    e.out->FailNextOpen(corvanta::core::Error("no device"));
    TempWav wav(monoWav({1}, 44100));
    auto failed = e.player->LoadWAV(wav.path);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().text(), "audio: could not initialise output context: no device");

    e.out->FailNextOpen(corvanta::core::Error("still no device"));
    auto font = e.player->LoadSoundfontBytes(builtinSoundFont());
    ASSERT_FALSE(font.ok());
    EXPECT_EQ(font.error().text(), "audio: could not initialise output context: still no device");

    auto ok = e.player->LoadWAV(wav.path);
    ASSERT_TRUE(ok.ok()) << ok.error().text();
    EXPECT_EQ(ok.value(), 1);
    // The SoundFont whose output failed was not kept: notes stay silent.
    e.player->PlayNote(60, 1.0, 100);
    EXPECT_TRUE(e.player->WaitIdle(std::chrono::seconds(1)));
    e.out->Pull(1024);
    EXPECT_EQ(peak(e.out->captured()), 0.0);
}

TEST(AudioPlayer, SoundFontLoadErrors)
{
    CapturedEngine e;
    auto missing = e.player->LoadSoundfont("/nonexistent/a.sf2");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().text(),
              "audio: open soundfont \"/nonexistent/a.sf2\": No such file or directory");

    const std::vector<std::uint8_t> garbage = {'R', 'I', 'F', 'F', 1, 2, 3, 4, 'W', 'A', 'V', 'E'};
    auto notSf = e.player->LoadSoundfontBytes(garbage);
    ASSERT_FALSE(notSf.ok());
    EXPECT_EQ(notSf.error().text(), "audio: parse soundfont: not a SoundFont 2 file");

    // A real header whose body is cut short fails inside the synthesiser's parser.
    auto piano = builtinSoundFont();
    std::istringstream cut(std::string(reinterpret_cast<const char*>(piano.data()), 4096));
    auto truncated = e.player->loadSoundfontReader(cut);
    ASSERT_FALSE(truncated.ok());
    EXPECT_TRUE(truncated.error().text().starts_with("audio: parse soundfont: "))
        << truncated.error().text();
    EXPECT_GT(truncated.error().text().size(), std::string("audio: parse soundfont: ").size());
    EXPECT_FALSE(e.out->isOpen()); // nothing loaded, so no output was opened
}

TEST(AudioPlayer, NothingSoundsBeforeASoundFont)
{
    CapturedEngine e;
    e.player->PlayNote(60, 1.0, 200); // no SoundFont and no output yet
    TempWav wav(monoWav({1000}, 44100));
    ASSERT_TRUE(e.player->LoadWAV(wav.path).ok());
    e.player->PlayNote(60, 1.0, 200); // output open, still no SoundFont
    e.player->PlayWAV(99, 1.0, 0.0);  // unknown sample
    EXPECT_TRUE(e.player->WaitIdle(std::chrono::seconds(1)));
    ASSERT_TRUE(e.out->Pull(4096));
    EXPECT_EQ(peak(e.out->captured()), 0.0);
}

TEST(AudioPlayer, PlayWAVVolumeZeroMeansFullAndTwoClamps)
{
    CapturedEngine e;
    TempWav wav(monoWav({16384, 24576, -8192}, 44100)); // 0.5, 0.75, -0.25
    auto id = e.player->LoadWAV(wav.path);
    ASSERT_TRUE(id.ok());
    struct Case
    {
        double volume;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {0.0, {0.5f, 0.5f, 0.75f, 0.75f, -0.25f, -0.25f}},
        {-1.0, {0.5f, 0.5f, 0.75f, 0.75f, -0.25f, -0.25f}},
        {2.0, {1.0f, 1.0f, 1.0f, 1.0f, -0.5f, -0.5f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.volume);
        e.out->clear();
        e.player->PlayWAV(id.value(), c.volume, 0.0);
        ASSERT_TRUE(e.waitForStreams(1));
        e.out->Pull(4);
        const std::vector<float> expected = [&] {
            auto v = c.expected;
            v.resize(8, 0.0f);
            return v;
        }();
        EXPECT_EQ(e.out->captured(), expected);
        EXPECT_EQ(e.player->mixer().activeStreams(), 0u);
    }
}

TEST(AudioPlayer, VelocityRounding)
{
    const std::pair<double, int> cases[] = {
        {1.0, 127}, {0.5, 64}, {0.0, 0}, {-0.2, 0}, {1.7, 127}, {0.78, 99}, {0.35, 44},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(midiVelocity(in), out) << in;
}

TEST(AudioPlayer, NoteBufferIsItsLengthPlusHalfASecond)
{
    const std::pair<std::int64_t, std::int64_t> lengths[] = {
        {500, 44100}, {0, 22050}, {1, 22094}, {-500, 0}, {-501, -1}, {1500, 88200},
    };
    for (const auto& [ms, frames] : lengths)
        EXPECT_EQ(noteTotalFrames(ms), frames) << ms;

    CapturedEngine e;
    e.loadPiano();
    e.player->PlayNote(60, 0.78, 500);
    ASSERT_TRUE(e.waitForStreams(1));
    e.pullUntilQuiet();
    // The release tail is still ringing when the buffer ends, so the last frame sounds.
    EXPECT_EQ(lastSoundingFrame(e.out->captured()), 44099);
    EXPECT_GT(peak(e.out->captured(), 0, 22050), 0.01);
    EXPECT_TRUE(e.player->WaitIdle(std::chrono::seconds(2)));
}

TEST(AudioPlayer, OutOfRangeNotesAreDropped)
{
    CapturedEngine e;
    e.loadPiano();
    e.player->PlayNote(60, 1.0, -501);
    e.player->PlayNote(60, 1.0, -500); // nothing left to render
    e.player->PlayNote(128, 1.0, 100);
    e.player->PlayNote(-1, 1.0, 100);
    e.player->PlayNote(60, 1.0, std::numeric_limits<std::int64_t>::max());
    EXPECT_TRUE(e.player->WaitIdle(std::chrono::seconds(2)));
    e.out->Pull(1024);
    EXPECT_EQ(peak(e.out->captured()), 0.0);
}

TEST(AudioPlayer, StopAllNotesSilencesEverySoundAndLaterNotesPlay)
{
    CapturedEngine e;
    e.loadPiano();
    for (int i = 0; i < 10; ++i)
        e.player->PlayNote(48 + 2 * i, 0.8, 3000);
    ASSERT_TRUE(e.waitForStreams(10));
    e.out->Pull(4410);
    EXPECT_GT(peak(e.out->captured()), 0.01);

    e.player->StopAllNotes();
    EXPECT_EQ(e.player->generation(), 1);
    // The next device period (here 441 frames, 10 ms) is silent and the streams are gone.
    e.out->clear();
    e.out->Pull(441);
    EXPECT_EQ(peak(e.out->captured()), 0.0);
    EXPECT_EQ(e.player->mixer().activeStreams(), 0u);
    EXPECT_TRUE(e.player->WaitIdle(std::chrono::seconds(2))); // workers noticed and ended

    e.player->PlayNote(67, 0.8, 200);
    ASSERT_TRUE(e.waitForStreams(1));
    e.out->clear();
    e.out->Pull(4410);
    EXPECT_GT(peak(e.out->captured()), 0.01);
}

TEST(AudioPlayer, StopAllNotesAlsoStopsSamples)
{
    CapturedEngine e;
    TempWav wav(monoWav(std::vector<std::int16_t>(44100 * 2, 8000), 44100));
    auto id = e.player->LoadWAV(wav.path);
    ASSERT_TRUE(id.ok());
    e.player->PlayWAV(id.value(), 1.0, 0.0);
    ASSERT_TRUE(e.waitForStreams(1));
    e.out->Pull(1024);
    EXPECT_GT(peak(e.out->captured()), 0.2);
    e.player->StopAllNotes();
    e.out->clear();
    e.out->Pull(441);
    EXPECT_EQ(peak(e.out->captured()), 0.0);
    EXPECT_TRUE(e.player->WaitIdle(std::chrono::seconds(2)));
}

TEST(AudioPlayer, PluginOverrideIsAPlainFlag)
{
    CapturedEngine e;
    EXPECT_FALSE(e.player->IsPluginOverride());
    e.player->SetPluginOverride(true);
    EXPECT_TRUE(e.player->IsPluginOverride());
}

TEST(BuiltinSoundFont, IsTheAssetWithItsNotice)
{
    const auto sf = builtinSoundFont();
    ASSERT_EQ(sf.size(), 2642138u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sf.data()), 4), "RIFF");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sf.data()) + 8, 4), "sfbk");
    std::ifstream in(std::string(CORVANTA_SOURCE_DIR) + "/assets/NOTICE-piano-sf2.txt");
    const std::string notice((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    ASSERT_FALSE(notice.empty());
    EXPECT_EQ(builtinSoundFontNotice(), notice);
}

// Notes that carry their due time start at the output frame of that moment, wherever it falls
// in the device period: three notes due 600 ms apart sound 26,460 frames apart (within the
// millisecond the device clock may bend by), not rounded to the 1,024-frame pulls. A note without a
// due time starts with the next mix.
TEST(AudioPlayer, DueNotesStartAtTheirOwnFrame)
{
    CapturedEngine e;
    e.loadPiano();
    // The output has run for a while at a device's pace, so the engine knows where it stands.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(e.out->Pull(1024));
        std::this_thread::sleep_for(std::chrono::microseconds(1024 * 1000000 / 44100));
    }
    e.out->clear();
    const std::uint64_t base = e.player->mixer().framesMixed();
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::vector<std::uint64_t> starts;
    for (int k = 0; k < 3; ++k) {
        corvanta::audio::NoteRequest r;
        r.key = 60;
        r.velocity = 0.8;
        r.durationMs = 0; // only the half-second tail: silence comes between the notes
        r.due = now + std::chrono::milliseconds(600 * k + 5);
        starts.push_back(e.player->startFrameFor(r.due));
        e.player->PlayVoice(r);
    }
    ASSERT_GT(starts[0], base) << "a due note is placed ahead of what is already mixed";
    for (int k = 1; k < 3; ++k)
        EXPECT_NEAR(static_cast<double>(starts[k] - starts[0]), 26460.0 * k, 44.0);
    ASSERT_TRUE(e.waitForStreams(3));
    while (e.player->mixer().framesMixed() < starts[2] + 30000)
        ASSERT_TRUE(e.out->Pull(1024));
    // The first audible frame of each note, counted on the output's clock.
    const auto& pcm = e.out->captured();
    // A note is heard where sound follows at least 2,000 silent frames.
    std::vector<std::uint64_t> heard;
    std::size_t silent = 2000;
    for (std::size_t i = 0; i < pcm.size() / 2; ++i) {
        const bool loud = std::fabs(pcm[2 * i]) > 1e-6f || std::fabs(pcm[2 * i + 1]) > 1e-6f;
        if (loud && silent >= 2000)
            heard.push_back(base + i);
        silent = loud ? 0 : silent + 1;
    }
    ASSERT_EQ(heard.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        // Within a millisecond (44 frames) of the frame it was due at.
        EXPECT_GE(heard[k] + 1, starts[k]);
        EXPECT_LT(heard[k], starts[k] + 44);
    }
}
