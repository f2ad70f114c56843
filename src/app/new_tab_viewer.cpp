#include "app/app_info.h"
#include "app/program_objects.h"
#include "app/tab_viewer.h"
#include "app/ui_thread_qt.h"
#include "audio/builtin_soundfont.h"
#include "audio/default_voice.h"
#include "audio/sdl_output.h"
#include "song/gp_file.h"

#include <QIcon>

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

// The built-in voice subscribes to `note` after the shell, so it hears each note last. Without
// it the program still runs, silently.
void installDefaultVoice(TabViewer& tv, ProgramObjects& objects)
{
    auto songInfo = [&tv]() -> std::optional<core::SongInfo> {
        auto info = tv.currentSongInfo();
        if (!info)
            return std::nullopt;
        return *info;
    };
    const core::Status status = audio::InitDefaultPlayback(*objects.bus, *objects.audio, songInfo,
                                                           audio::builtinSoundFont());
    if (!status) {
        std::printf("audio: failed to load built-in soundfont: %s\n",
                    status.error().text().c_str());
        std::fflush(stdout);
    }
}

} // namespace

std::unique_ptr<TabViewer> NewTabViewer(int& argc, char** argv)
{
    registerAppMetadata();
    auto objects = std::make_unique<ProgramObjects>();
    objects->app = std::make_unique<QApplication>(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/corvanta/Icon-512.png")));

    objects->prefs = std::make_unique<QSettingsPreferences>(QString::fromUtf8(kConfigFolder),
                                                            QString::fromUtf8(kAppId));
    const AppSettings settings = LoadSettings(*objects->prefs);
    objects->bus = std::make_unique<core::EventBus>();
    objects->audio = std::make_unique<audio::audioPlayer>(std::make_unique<audio::SdlOutput>());
    objects->playback = std::make_unique<playback::Playback>(*objects->bus);
    objects->dialogs = std::make_unique<QtDialogs>(nullptr);

    TabViewerParts parts{
        *objects->app,
        *objects->prefs,
        *objects->dialogs,
        *objects->bus,
        *objects->playback,
        qtRunOnUiThread(objects->app.get()),
        [](std::span<const std::uint8_t> bytes) { return song::parseGPFile(bytes); },
        {soundFontNotice()}};
    auto tv = std::make_unique<TabViewer>(std::move(parts), settings);
    objects->dialogs->setParent(tv->window());
    installDefaultVoice(*tv, *objects);
    tv->adoptProgramObjects(std::move(objects));
    return tv;
}

} // namespace corvanta::app
