/*
 * Adds Mute and Solo tool buttons beside each track heading and keeps the track mix in step with
 * the toggles stored for the open file. decorate applies the stored toggles when the file has
 * changed. Each click sets the mix and then saves the mix's lists for every track seen so far.
 * fileClosing resets the mix and forgets the applied file, so the next file reapplies.
 */
#include "app/track_toggles.h"

#include "app/settings.h"
#include "playback/track_mix.h"

#include <QHBoxLayout>

#include <QToolButton>
#include <QWidget>
#include <algorithm>

namespace corvanta::app {

TrackTogglesPart::TrackTogglesPart(Preferences& prefs, playback::TrackMix& mix,
                                   std::function<std::string()> fileURI)
    : prefs_(prefs), mix_(mix), fileURI_(std::move(fileURI))
{
}

QWidget* TrackTogglesPart::decorate(std::size_t track, QWidget* heading)
{
    // The page is built before the file's opening is announced: its toggles apply first.
    if (fileURI_() != appliedURI_)
        fileOpened();
    // Grows only: decorating track 4 after tracks 0 to 2 makes it 5, so save writes lists covering
    // indices 0 to 4.
    tracks_ = std::max(tracks_, track + 1);
    auto* row = new QWidget();
    auto* box = new QHBoxLayout(row);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(heading, 1);
    auto toggle = [&](const char* text, const char* tip, bool on, auto set) {
        auto* b = new QToolButton(row);
        b->setText(QString::fromUtf8(text));
        b->setToolTip(QString::fromUtf8(tip));
        b->setCheckable(true);
        b->setChecked(on);
        b->setAutoRaise(true);
        // The slot copies `set` and `track`, because it outlives this call and the
        // reference-capturing `toggle` lambda.
        QObject::connect(b, &QToolButton::toggled, [this, track, set](bool checked) {
            set(track, checked);
            save();
        });
        box->addWidget(b, 0, Qt::AlignTop);
    };
    toggle("Mute", "Silence this track", mix_.Muted(track),
           [this](std::size_t t, bool on) { mix_.SetMuted(t, on); });
    toggle("Solo", "Hear only the soloed tracks", mix_.Soloed(track),
           [this](std::size_t t, bool on) { mix_.SetSoloed(t, on); });
    return row;
}

void TrackTogglesPart::fileOpened()
{
    const std::string uri = fileURI_();
    if (uri == appliedURI_)
        return;
    appliedURI_ = uri;
    // With no file open, empty toggles are restored, which clears any mute or solo left from
    // before.
    const TrackToggles stored = uri.empty() ? TrackToggles{} : loadTrackToggles(prefs_, uri);
    mix_.Restore(stored.Muted, stored.Soloed);
}

void TrackTogglesPart::fileClosing()
{
    mix_.Clear();
    // Zeroed so that the next file's saved lists cover only the tracks decorated for it.
    tracks_ = 0;
    // Cleared so that reopening the same file still reapplies its stored toggles.
    appliedURI_.clear();
}

void TrackTogglesPart::save()
{
    const std::string uri = fileURI_();
    // Without a file there is no key to store under, so the toggles then live only in the mix.
    if (uri.empty())
        return;
    SaveTrackToggles(prefs_, uri, {mix_.MutedTracks(tracks_), mix_.SoloedTracks(tracks_)});
}

} // namespace corvanta::app
