// A real Lua plugin, loaded by the manager with the real host services, sounding through the
// audio engine into a captured output.
#include "audio/engine_fixture.h"
#include "core/preferences.h"
#include "plugin/host_services.h"
#include "plugin/manager.h"
#include "plugin/sound_engine.h"
#include "plugin_folder.h"

#include <gtest/gtest.h>

namespace corvanta::plugin::testing {
namespace {

TEST(PluginSound, ALoadedSoundFontTakesOverAndNotesReachTheOutput)
{
    audio::testing::CapturedEngine engine;
    AudioPlayerEngine sound(*engine.player);
    core::EventBus bus;
    core::MemoryPreferences prefs;
    TempFolder tmp;
    HostEnv env;
    env.bus = &bus;
    env.prefs = &prefs;
    env.sound = &sound;
    env.configDir = tmp.str();
    Manager manager(bus, hostServicesFactory(env), (tmp.path() / "plugins").string());
    tmp.plugin("plugins/synth", "Synth",
               std::string(R"(
        plugin.on_init = function()
            local ok, err = plugin.load_wav('missing.wav')
            assert(ok == nil and type(err) == 'string', 'a missing sample is an error value')
            assert(plugin.load_soundfont(')") +
                   CORVANTA_SOURCE_DIR + R"(/assets/piano.sf2'))
            plugin.play_note(60, nil, 250)
        end
    )");

    ::testing::internal::CaptureStderr();
    manager.LoadAll();
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(manager.IsLoaded("Synth"));
    EXPECT_TRUE(engine.player->IsPluginOverride());
    ASSERT_TRUE(engine.waitForStreams(1));
    engine.pullUntilQuiet();
    const std::vector<float> frames = engine.out->captured();
    EXPECT_GT(audio::testing::peak(frames), 0.01);
    // 250 ms of note (11,025 frames) and its release, well short of the default 500 ms.
    const long last = audio::testing::lastSoundingFrame(frames);
    EXPECT_GT(last, 11025);
    EXPECT_LT(last, 22050 + 11025);
    manager.ShutdownAll();
}

} // namespace
} // namespace corvanta::plugin::testing
