#pragma once

#include "app/dialogs.h"
#include "app/preferences.h"
#include "audio/audio_player.h"
#include "core/event_bus.h"
#include "playback/playback.h"

#include <QApplication>

#include <memory>

namespace corvanta::app {

// The program's long-lived objects, created once at start-up and destroyed in reverse order
// after the viewer's own widgets.
struct ProgramObjects
{
    std::unique_ptr<QApplication> app;
    std::unique_ptr<QSettingsPreferences> prefs;
    std::unique_ptr<QtDialogs> dialogs;
    std::unique_ptr<core::EventBus> bus;
    std::unique_ptr<audio::audioPlayer> audio;
    std::unique_ptr<playback::Playback> playback;
};

} // namespace corvanta::app
