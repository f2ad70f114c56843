/*
 * Builds the running program. It registers the application's names and creates the QApplication,
 * then the preferences, settings, event bus, audio player, plugin UI and sound, plugin manager,
 * playback and dialogs, and passes them to a new TabViewer. Plugin callbacks are installed before
 * any plugin loads, the dialogs get the window as their parent once it exists, and a one-second
 * timer flushes the preferences. Last, the viewer adopts the objects, so they live as long as it
 * does.
 */
#include "app/app_info.h"
#include "app/program_objects.h"
#include "app/tab_viewer.h"
#include "app/ui_thread_qt.h"
#include "audio/builtin_soundfont.h"
#include "audio/count_in_voice.h"
#include "audio/default_voice.h"
#include "audio/sdl_output.h"
#include "plugin/host_services.h"
#include "plugin/manifest.h"
#include "plugin/paths.h"
#include "song/gp_file.h"
#include "view/music_font.h"

#include <QFileInfo>
#include <QIcon>
#include <QMainWindow>
#include <QPointer>
#include <QStatusBar>

#include <cstdio>

namespace corvanta::app {

void registerAppMetadata()
{
    QCoreApplication::setOrganizationName(kConfigFolder);
    QCoreApplication::setOrganizationDomain("corvanta.io");
    QCoreApplication::setApplicationName(kAppId);
    QCoreApplication::setApplicationVersion(kVersion);
    QGuiApplication::setDesktopFileName(kAppId);
}

namespace {

ThirdPartyNotice soundFontNotice()
{
    const std::string_view text = audio::builtinSoundFontNotice();
    return {"Piano SoundFont", std::string(text)};
}

ThirdPartyNotice musicFontNotice()
{
    return {"Bravura music font", std::string(view::musicFontNotice())};
}

// The shell's callbacks for plugins, installed before anything is loaded. The built-in voice
// subscribes to `note` after the shell and the plugins, so it hears each note last; without it
// the program still runs, silently.
void wirePlugins(TabViewer& tv, ProgramObjects& objects, const AppSettings& settings)
{
    plugin::Manager& m = *objects.plugins;
    // The disabled names are copied in, since settings belongs to NewTabViewer's frame.
    m.IsDisabled = [disabled = settings.DisabledPlugins](const std::string& name) {
        return disabled.contains(name);
    };
    // The TabViewer lives on the heap, so these references stay valid after NewTabViewer returns
    // its pointer.
    m.CurrentSongFn = [&tv] { return tv.documents().currentSongInfo(); };
    m.OpenFileFn = [&tv](const std::string& path) {
        return tv.documents().openFileForPlugins(path);
    };
    // The built-in voice reads the song summary through the same getter as plugins and plays the
    // built-in SoundFont.
    m.InitDefaultPlaybackFn = [&tv, &objects] {
        return audio::InitDefaultPlayback(
            *objects.bus, *objects.audio, [&tv] { return tv.documents().currentSongInfo(); },
            audio::builtinSoundFont());
    };
}

void startPlugins(TabViewer& tv, ProgramObjects& objects, const AppSettings& settings)
{
    objects.plugins->LoadAll();
    tv.pluginsMenu().rebuild();
    const core::Status status = objects.plugins->InitDefaultPlayback();
    // Without the default voice, neither the count-in voice nor the chosen SoundFont is set up,
    // and the program goes on without sound.
    if (!status) {
        std::printf("audio: failed to load built-in soundfont: %s\n",
                    status.error().text().c_str());
        std::fflush(stdout);
        return;
    }
    // The count-in clicks sound through whichever SoundFont plays the notes.
    audio::InstallCountInVoice(*objects.bus, *objects.audio);
    // The band's SoundFont takes seconds to load: the built-in piano plays meanwhile, and a
    // plugin that loaded its own SoundFont keeps it.
    tv.soundFontMenu().loadAtStart(settings.SoundFont);
}

} // namespace

std::unique_ptr<TabViewer> NewTabViewer(int& argc, char** argv)
{
    registerAppMetadata();
    auto objects = std::make_unique<ProgramObjects>();
    (void)argc;
    // QApplication needs its argc and argv to outlive it, so they are kept in ProgramObjects; only
    // the program name is taken from the real arguments.
    objects->qtArgv[0] = argv[0];
    objects->app = std::make_unique<QApplication>(objects->qtArgc, objects->qtArgv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/corvanta/Icon-512.png")));
    // Standard notation draws its glyphs with the built-in music font.
    if (const auto font = view::registerMusicFont(); !font.ok()) {
        std::printf("%s\n", font.error().text().c_str());
        std::fflush(stdout);
    }

    objects->prefs = std::make_unique<QSettingsPreferences>(QString::fromUtf8(kConfigFolder),
                                                            QString::fromUtf8(kAppId));
    const AppSettings settings = LoadSettings(*objects->prefs);
    objects->bus = std::make_unique<core::EventBus>();
    objects->audio = std::make_unique<audio::AudioPlayer>(std::make_unique<audio::SdlOutput>());
    objects->pluginUi =
        std::make_unique<plugin_ui::QtPluginUi>(qtRunOnUiThread(objects->app.get()));
    objects->pluginSound = std::make_unique<plugin::AudioPlayerEngine>(*objects->audio);
    plugin::HostEnv env;
    env.bus = objects->bus.get();
    env.prefs = objects->prefs.get();
    env.sound = objects->pluginSound.get();
    env.ui = objects->pluginUi.get();
    env.configDir = plugin::userConfigDir();
    objects->plugins = std::make_unique<plugin::Manager>(
        *objects->bus, plugin::hostServicesFactory(std::move(env)), plugin::PluginDir());
    objects->playback = std::make_unique<playback::Playback>(*objects->bus);
    // The dialogs start without a parent and are given the window once the viewer exists.
    objects->dialogs = std::make_unique<QtDialogs>(nullptr);

    TabViewerParts parts{
        *objects->app,
        *objects->prefs,
        *objects->dialogs,
        *objects->bus,
        *objects->playback,
        objects->plugins.get(),
        qtRunOnUiThread(objects->app.get()),
        [](std::span<const std::uint8_t> bytes) { return song::parseGPFile(bytes); },
        {soundFontNotice(), musicFontNotice()},
        objects->audio.get()};
    auto tv = std::make_unique<TabViewer>(std::move(parts), settings);
    objects->dialogs->setParent(tv->window());
    // Callbacks are wired before startPlugins loads anything.
    wirePlugins(*tv, *objects, settings);
    startPlugins(*tv, *objects, settings);
    objects->prefsFlush = std::make_unique<QTimer>();
    // Flush runs every 1000 ms from a timer on the UI thread.
    objects->prefsFlush->setInterval(1000);
    QObject::connect(objects->prefsFlush.get(), &QTimer::timeout,
                     [prefs = objects->prefs.get()] { prefs->Flush(); });
    objects->prefsFlush->start();
    // The callbacks above point into the ProgramObjects object itself, not into the unique_ptr, so
    // moving the pointer leaves them valid.
    tv->adoptProgramObjects(std::move(objects));
    return tv;
}

} // namespace corvanta::app
