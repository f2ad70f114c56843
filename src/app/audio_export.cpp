/*
 * Runs audio export as a background job driven from the GUI thread. exportSong snapshots the song,
 * tempo and mute/solo state, starts a worker that loads the SoundFont, renders and writes the WAV,
 * and starts a 50 ms timer that copies the worker's progress into a progress dialog. The two
 * threads share only atomics and outcome_, which the worker writes before setting finished_ with
 * release order. The timer reads finished_ with acquire order and calls finish, which joins the
 * worker and reports the result.
 */
#include "app/audio_export.h"

#include "app/documents.h"
#include "app/settings.h"
#include "audio/band_sound.h"
#include "audio/song_export.h"
#include "playback/playback.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QStatusBar>

namespace corvanta::app {

AudioExport::AudioExport(Parts parts) : parts_(std::move(parts)) {}

AudioExport::~AudioExport()
{
    // Setting the cancel flag first makes the render's progress callback start returning false
    // before the join below waits for the worker.
    cancel_ = true;
    if (worker_.joinable())
        worker_.join();
}

void AudioExport::addTo(QMenu* fileMenu)
{
    auto* action = new QAction(QStringLiteral("Export Audio…"), fileMenu);
    QObject::connect(action, &QAction::triggered, [this] { exportSong(); });
    // After the loop, before holds the last separator, or null when there is none, in which case
    // insertAction appends the action at the end.
    QAction* before = nullptr;
    for (QAction* a : fileMenu->actions())
        if (a->isSeparator())
            before = a;
    fileMenu->insertAction(before, action);
}

void AudioExport::exportSong()
{
    const song::SongPtr song = parts_.documents.currentSong();
    // A joinable worker means an export is running or has ended without finish having joined it
    // yet; either way a second export is refused.
    if (!song || worker_.joinable())
        return;
    const QString suggested =
        QString::fromStdString(song->Title.empty() ? "song" : song->Title) + QStringLiteral(".wav");
    const QString path =
        QFileDialog::getSaveFileName(parts_.window, QStringLiteral("Export Audio"), suggested,
                                     QStringLiteral("WAV audio (*.wav)"));
    if (path.isEmpty())
        return;

    audio::ExportSettings settings;
    settings.customBPM = parts_.playback.EffectiveBPM(song.get());
    // The worker reads the toggles as they are now.
    auto mix = std::make_shared<playback::TrackMix>();
    // The copy is sized by the song's track count; the shared_ptr captured by the worker keeps it
    // alive, while settings.mix holds only its raw pointer.
    mix->Restore(parts_.playback.Mix().MutedTracks(song->Tracks.size()),
                 parts_.playback.Mix().SoloedTracks(song->Tracks.size()));
    // Reset before the thread starts, so the timer cannot see a finished flag or outcome left by
    // an earlier export.
    done_ = 0.0;
    cancel_ = false;
    finished_ = false;
    outcome_.clear();
    worker_ = std::thread([this, song, settings, mix, target = path.toStdString(),
                           soundFont = parts_.prefs.String(kKeySoundFont, "")]() mutable {
        // settings.mix points at the mix that this lambda's shared_ptr keeps alive for the whole
        // render.
        settings.mix = mix.get();
        const audio::BandFont font = audio::loadBandSoundFont(soundFont);
        if (!font.font) {
            outcome_ = "Export failed: no SoundFont could be loaded";
        } else {
            // The callback stores the share done and lets rendering go on only while no cancel has
            // been requested.
            auto frames = audio::renderSong(*song, *font.font, settings, [this](double done) {
                done_ = done;
                return !cancel_.load();
            });
            // A failed render is reported as cancelled whenever the cancel flag is set, whatever
            // its error text says.
            if (!frames.ok())
                outcome_ = cancel_ ? std::string("Export cancelled")
                                   : "Export failed: " + frames.error().text();
            else if (auto status = audio::writeWav(target, *frames); !status.ok())
                outcome_ = "Export failed: " + status.error().text();
            else
                outcome_ = "Exported " + target;
        }
        finished_.store(true, std::memory_order_release);
    });

    // Values are done*999 on a 0..1000 range, so they stay below the maximum and the dialog does
    // not reset itself on reaching it before finish runs; for example, done 0.5 shows 499.
    progress_ = std::make_unique<QProgressDialog>(QStringLiteral("Exporting audio…"),
                                                  QStringLiteral("Cancel"), 0, 1000, parts_.window);
    progress_->setWindowModality(Qt::WindowModal);
    // The dialog appears only if the export lasts beyond 300 ms.
    progress_->setMinimumDuration(300);
    QObject::connect(progress_.get(), &QProgressDialog::canceled, [this] { cancel_ = true; });
    poll_ = std::make_unique<QTimer>();
    poll_->setInterval(50);
    QObject::connect(poll_.get(), &QTimer::timeout, [this] {
        if (progress_)
            progress_->setValue(static_cast<int>(done_.load() * 999.0));
        if (finished_.load(std::memory_order_acquire))
            finish();
    });
    poll_->start();
}

void AudioExport::finish()
{
    // Stopping the timer first keeps a later tick from calling finish again.
    poll_->stop();
    if (worker_.joinable())
        worker_.join();
    if (progress_) {
        progress_->reset();
        // The unique_ptr gives up the dialog and Qt deletes it from the event loop; progress_ is
        // null afterwards, so the timer lambda skips it.
        progress_.release()->deleteLater();
    }
    if (auto* main = qobject_cast<QMainWindow*>(parts_.window))
        main->statusBar()->showMessage(QString::fromStdString(outcome_), 8000);
    // Only failures also raise a warning box; success and cancellation show just the status bar
    // message for 8 seconds.
    if (outcome_.starts_with("Export failed"))
        QMessageBox::warning(parts_.window, QStringLiteral("Export Audio"),
                             QString::fromStdString(outcome_));
}

} // namespace corvanta::app
