#pragma once

#include "app/preferences.h"

#include <cstddef>
#include <functional>
#include <string>

class QWidget;

namespace corvanta::playback {
class TrackMix;
}

namespace corvanta::app {

// The Mute and Solo toggles beside each track heading: they set the sequencer's track mix and
// are remembered per file, like the tempo.
class TrackTogglesPart
{
public:
    // `fileURI` names the open file (empty when none).
    TrackTogglesPart(Preferences& prefs, playback::TrackMix& mix,
                     std::function<std::string()> fileURI);

    // The heading with the two toggles to its right, showing the mix's state.
    QWidget* decorate(std::size_t track, QWidget* heading);
    // A file was opened: its stored toggles take effect.
    void fileOpened();
    // The file is closing: every track sounds again.
    void fileClosing();

private:
    void save();

    Preferences& prefs_;
    playback::TrackMix& mix_;
    std::function<std::string()> fileURI_;
    // Toggles are saved up to this many tracks (the largest index seen plus one).
    std::size_t tracks_ = 0;
    // The file whose stored toggles are in the mix.
    std::string appliedURI_;
};

} // namespace corvanta::app
