/*
 * Runs SoundFont loads for the menu on one worker thread at a time and reports them on the UI
 * thread. `start` disables the two actions and launches `worker_`, which posts each new percent
 * and finally `finished()` through `runOnUi`. Every posted job first locks a weak pointer to
 * `alive_`, so jobs arriving after the menu is destroyed do nothing. `finished` joins the worker,
 * which ends loading(), re-enables the actions and shows the outcome; a chosen path is saved in
 * the preferences only once it has loaded.
 */
#include "app/sound_font_menu.h"

#include "app/settings.h"
#include "audio/band_sound.h"

#include <QAction>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QStatusBar>

#include <algorithm>
#include <cstdio>

namespace corvanta::app {

namespace {

QString fileName(const std::string& path)
{
    return QFileInfo(QString::fromStdString(path)).fileName();
}

} // namespace

SoundFontMenu::SoundFontMenu(Parts parts) : parts_(std::move(parts))
{
    // Created without a parent; addPermanentWidget hands it to the status bar, and `bar_` as a
    // QPointer reads null if the status bar deletes it first.
    bar_ = new QProgressBar();
    bar_->setRange(0, 100);
    bar_->setMaximumWidth(180);
    bar_->setTextVisible(true);
    bar_->setVisible(false);
    parts_.window->statusBar()->addPermanentWidget(bar_);
}

SoundFontMenu::~SoundFontMenu()
{
    // Resetting `alive_` first turns jobs still queued for the UI thread into no-ops; the join
    // then blocks until a running load returns.
    alive_.reset();
    if (worker_.joinable())
        worker_.join();
}

void SoundFontMenu::addTo(QMenu* menu)
{
    menu->addSeparator();
    // The actions stay null until addTo runs, and `start` checks for that, so a start-up load
    // works without the menu entries.
    choose_ = menu->addAction(QStringLiteral("Choose SoundFont…"));
    QObject::connect(choose_, &QAction::triggered, [this] { choose(); });
    default_ = menu->addAction(QStringLiteral("Use Default SoundFont"));
    QObject::connect(default_, &QAction::triggered, [this] { useDefault(); });
}

void SoundFontMenu::loadAtStart(const std::string& preferred)
{
    start(Kind::Start, preferred);
}

void SoundFontMenu::choose()
{
    if (parts_.engine == nullptr || loading())
        return;
    const FileChoice choice =
        parts_.dialogs.chooseFileToOpen({QStringLiteral(".sf2"), QStringLiteral(".sf3")});
    // Only a failure is reported; a cancelled dialog returns silently.
    if (choice.outcome == FileChoice::Outcome::Failed) {
        parts_.dialogs.showError(choice.error);
        return;
    }
    if (choice.outcome != FileChoice::Outcome::Chosen || choice.path.isEmpty())
        return;
    start(Kind::Chosen, choice.path.toStdString());
}

void SoundFontMenu::useDefault()
{
    if (parts_.engine == nullptr || loading())
        return;
    // The preference is cleared before the load starts, so it stays empty even when the default
    // SoundFont cannot be loaded.
    parts_.prefs.SetString(kKeySoundFont, "");
    start(Kind::Default, {});
}

void SoundFontMenu::start(Kind kind, std::string path)
{
    // loading() is worker_.joinable(), so a second load cannot replace `worker_` while one runs;
    // loadAtStart reaches here without the callers' checks.
    if (parts_.engine == nullptr || loading())
        return;
    if (choose_ != nullptr) {
        choose_->setEnabled(false);
        default_->setEnabled(false);
    }
    // Resets the last-told percent from its initial -1 or the previous load's value, so that this
    // load's percents are posted again from 1 upwards.
    told_->store(0);
    showProgress(0);
    parts_.window->statusBar()->showMessage(QStringLiteral("Loading instruments…"));

    audio::AudioPlayer& engine = *parts_.engine;
    // Posted jobs hold only this weak copy, so they never keep the menu alive.
    const std::weak_ptr<char> alive = alive_;
    // The worker tells the UI thread each new percent, and its outcome last.
    auto post = [run = parts_.runOnUi, alive](std::function<void()> work) {
        run([alive, work = std::move(work)] {
            if (alive.lock())
                work();
        });
    };
    // The worker uses `this` and `engine`; the destructor's join is what keeps them valid while it
    // runs. `told` is a shared copy, so the counter outlives neither side.
    worker_ = std::thread([this, kind, path = std::move(path), &engine, post, told = told_] {
        const auto progress = [post, told, this](double share) {
            // Truncates: shares of 0.250 and 0.259 both give 25, and only the first is posted; a
            // share that goes back down posts nothing.
            const int percent = static_cast<int>(share * 100.0);
            if (percent <= told->load()) // only this worker writes it while it runs
                return;
            told->store(percent);
            post([this, percent] { showProgress(percent); });
        };
        audio::BandSoundResult result;
        switch (kind) {
        case Kind::Start:
            result = audio::BandSoundLoader::load(engine, path, progress);
            break;
        case Kind::Chosen:
            result = audio::loadChosenSoundFont(engine, path, progress);
            break;
        case Kind::Default:
            result = audio::loadDefaultSoundFont(engine, progress);
            break;
        }
        // Posted even when the load fails, so the actions are always re-enabled; `result` is
        // copied into the job.
        post([this, kind, path, result] { finished(kind, path, result); });
    });
}

void SoundFontMenu::showProgress(int percent)
{
    // Percent jobs that run after finished() has joined the worker find loading() false and leave
    // the bar hidden.
    if (!bar_ || !loading())
        return;
    bar_->setValue(std::clamp(percent, 0, 100));
    bar_->setVisible(true);
}

void SoundFontMenu::finished(Kind kind, const std::string& path,
                             const audio::BandSoundResult& result)
{
    // The worker's last act was to post this job, so the join only waits for the thread to return;
    // afterwards loading() is false.
    if (worker_.joinable())
        worker_.join();
    if (bar_) {
        bar_->setValue(100);
        bar_->setVisible(false);
    }
    if (choose_ != nullptr) {
        choose_->setEnabled(true);
        default_->setEnabled(true);
    }
    if (!result.warning.empty()) {
        std::printf("%s\n", result.warning.c_str()); // the engine's errors name their context
        std::fflush(stdout);
    }

    QString text;
    // Outcomes in order: a plugin supplies the sound; a file loaded; a chosen file failed, shown
    // as an error; otherwise nothing loaded and the built-in piano plays.
    if (result.pluginOwnsSound) {
        text = QStringLiteral("Instruments: a plugin's SoundFont");
    } else if (!result.loaded.empty()) {
        text = QStringLiteral("Instruments: %1").arg(fileName(result.loaded));
        // Only a chosen file is saved; a start-up load leaves the preference as it is, and Use
        // Default cleared it before loading.
        if (kind == Kind::Chosen)
            parts_.prefs.SetString(kKeySoundFont, path);
    } else if (kind == Kind::Chosen) {
        text = QStringLiteral("SoundFont not used: the instruments stay as they were");
        parts_.dialogs.showError("Cannot use the SoundFont " + fileName(path).toStdString() + ": " +
                                 result.warning +
                                 ". The instruments you heard before keep playing.");
    } else {
        text = QStringLiteral("No General MIDI SoundFont: the built-in piano plays");
    }
    // The outcome stays in the status bar for 8 seconds.
    parts_.window->statusBar()->showMessage(text, 8000);
}

} // namespace corvanta::app
