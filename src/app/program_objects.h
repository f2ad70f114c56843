#pragma once

#include "app/dialogs.h"
#include "app/preferences.h"
#include "audio/audio_player.h"
#include "core/event_bus.h"
#include "playback/playback.h"
#include "plugin/manager.h"
#include "plugin/sound_engine.h"
#include "plugin_ui/qt_plugin_ui.h"

#include <QApplication>
#include <QTimer>

#include <memory>

namespace corvanta::app {

// The program's long-lived objects, created once at start-up and destroyed in reverse order
// after the viewer's own widgets.
struct ProgramObjects
{
    // The toolkit sees only the program's name, so no argument can change what it does; these
    // must outlive the application object.
    int qtArgc = 1;
    char* qtArgv[2] = {nullptr, nullptr};
    std::unique_ptr<QApplication> app;
    std::unique_ptr<QSettingsPreferences> prefs;
    std::unique_ptr<QtDialogs> dialogs;
    std::unique_ptr<core::EventBus> bus;
    std::unique_ptr<audio::AudioPlayer> audio;
    // What plugins reach the screen and the sound through.
    std::unique_ptr<plugin_ui::QtPluginUi> pluginUi;
    std::unique_ptr<plugin::AudioPlayerEngine> pluginSound;
    std::unique_ptr<plugin::Manager> plugins;
    // Writes changed preferences to disk a moment after they change, on the UI thread.
    std::unique_ptr<QTimer> prefsFlush;
    std::unique_ptr<playback::Playback> playback;
};

} // namespace corvanta::app
