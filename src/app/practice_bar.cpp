/*
 * Builds the practice row and the Playback menu and routes their controls into shell::Practice,
 * the page views and the transport. build creates the window-wide actions and records them in
 * actions_; buildMenu then lists them, so build must run before buildMenu. Row widgets and menu
 * actions call the same setters, and showTrainerStatus copies the practice state back onto every
 * control after each change and on a timer. Clicks on the pages anchor or extend the passage.
 * songOpened and songClosing reset the practice state and refill or clear the track list.
 */
#include "app/practice_bar.h"

#include "shell/track_choice.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

namespace corvanta::app {

namespace {

// Pixels, used both for the row's margins and for the spacing between its controls.
constexpr int kRowPadding = 4;
// The trainer advances during playback without any call into this class, so its status is polled
// at this interval.
constexpr int kStatusIntervalMs = 200;

QFrame* separator(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QSpinBox* percentSpin(QWidget* parent, int min, int max, int value, const QString& suffix,
                      const QString& tip)
{
    auto* spin = new QSpinBox(parent);
    spin->setRange(min, max);
    spin->setValue(value);
    spin->setSuffix(suffix);
    spin->setToolTip(tip);
    // Only a click gives it the keyboard, so that the arrow keys keep moving through the song.
    spin->setFocusPolicy(Qt::ClickFocus);
    return spin;
}

// Positions are zero-based and shown one-based; a negative beat stands for a whole measure.
// Measure 4 with beat -1 shows "5", and measure 4 with beat 2 shows "5.3".
QString positionText(playback::Position p)
{
    if (p.beat < 0)
        return QString::number(p.measure + 1);
    return QStringLiteral("%1.%2").arg(p.measure + 1).arg(p.beat + 1);
}

} // namespace

PracticeBar::PracticeBar(Parts parts)
    : playback_(parts.playback), prefs_(parts.prefs), documents_(parts.documents),
      pages_(parts.pages), transport_(parts.transport), refresh_(std::move(parts.refresh)),
      practice_(parts.playback)
{
    // The page views ask for the remembered track choice, which is stored per file URI of the
    // current document.
    pages_.setRememberedChoice(
        [this] { return shell::LoadTrackChoice(prefs_, documents_.currentFileURI()); });
    // The first handler only sets where a passage starts; the second extends the selection to the
    // clicked beat and then redraws the passage and refreshes the controls.
    pages_.setClickHandlers(
        [this](int measure, int beat) {
            practice_.Anchor({measure, beat});
        },
        [this](int measure, int beat) {
            practice_.ExtendTo({measure, beat});
            showPassage();
            showTrainerStatus();
        });
}

PracticeBar::~PracticeBar() = default;

// WindowShortcut lets the keys work anywhere in the window; each action is recorded in actions_
// for buildMenu.
QAction* PracticeBar::addAction(QWidget* window, const QString& text,
                                const QList<QKeySequence>& keys, std::function<void()> fn)
{
    auto* action = new QAction(text, window);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(action, &QAction::triggered, std::move(fn));
    window->addAction(action);
    actions_.push_back(action);
    return action;
}

QWidget* PracticeBar::build(QWidget* window)
{
    using shell::Move;
    // The checkable actions are kept in members so that showTrainerStatus can keep them in step
    // with the row.
    loopAction_ = addAction(window, QStringLiteral("Loop"), {QKeySequence(Qt::Key_L)},
                            [this] { toggleLoop(); });
    loopAction_->setCheckable(true);
    // A checkable action has already flipped its state when triggered fires, so isChecked gives
    // the new state.
    countInAction_ = addAction(window, QStringLiteral("Count-In"), {},
                               [this] { setCountIn(countInAction_->isChecked()); });
    countInAction_->setCheckable(true);
    trainerAction_ = addAction(window, QStringLiteral("Speed Trainer"), {},
                               [this] { setTrainerOn(trainerAction_->isChecked()); });
    trainerAction_->setCheckable(true);
    // A null entry becomes a separator in the Playback menu.
    actions_.push_back(nullptr);
    // Equal is bound as well because it is the unshifted key that carries Plus on common keyboard
    // layouts.
    addAction(window, QStringLiteral("Tempo Up"),
              {QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal)},
              [this] { transport_.adjustTempo(+1); });
    addAction(window, QStringLiteral("Tempo Down"), {QKeySequence(Qt::Key_Minus)},
              [this] { transport_.adjustTempo(-1); });
    actions_.push_back(nullptr);
    addAction(window, QStringLiteral("Previous Beat"), {QKeySequence(Qt::Key_Left)},
              [this] { move(Move::PreviousBeat); });
    addAction(window, QStringLiteral("Next Beat"), {QKeySequence(Qt::Key_Right)},
              [this] { move(Move::NextBeat); });
    addAction(window, QStringLiteral("Previous Measure"), {QKeySequence(Qt::CTRL | Qt::Key_Left)},
              [this] { move(Move::PreviousMeasure); });
    addAction(window, QStringLiteral("Next Measure"), {QKeySequence(Qt::CTRL | Qt::Key_Right)},
              [this] { move(Move::NextMeasure); });
    addAction(window, QStringLiteral("First Beat"), {QKeySequence(Qt::Key_Home)},
              [this] { move(Move::First); });
    addAction(window, QStringLiteral("Last Beat"), {QKeySequence(Qt::Key_End)},
              [this] { move(Move::Last); });
    actions_.push_back(nullptr);
    addAction(window, QStringLiteral("Previous Track"), {QKeySequence(Qt::Key_Up)},
              [this] { stepTrack(-1); });
    addAction(window, QStringLiteral("Next Track"), {QKeySequence(Qt::Key_Down)},
              [this] { stepTrack(+1); });

    auto* row = new QWidget();
    row->setObjectName(QStringLiteral("practiceBar"));
    auto* box = new QHBoxLayout(row);
    box->setContentsMargins(kRowPadding, 0, kRowPadding, kRowPadding);
    box->setSpacing(kRowPadding);

    trackList_ = new QComboBox(row);
    // Without focus, the Up and Down keys stay with the window's track shortcuts instead of
    // changing the combo box.
    trackList_->setFocusPolicy(Qt::NoFocus);
    trackList_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    trackList_->setToolTip(QStringLiteral("Tracks shown (Up/Down)"));
    // Stays disabled until fillTrackList finds a song.
    trackList_->setEnabled(false);
    // Item data holds a track index or kAllTracks; filling_ keeps the signals raised by clear,
    // addItem and setCurrentIndex from counting as a choice.
    QObject::connect(trackList_, &QComboBox::currentIndexChanged, [this](int index) {
        if (!filling_ && index >= 0)
            showTrack(trackList_->itemData(index).toLongLong());
    });

    loopBtn_ = new QPushButton(QStringLiteral("Loop"), row);
    loopBtn_->setCheckable(true);
    loopBtn_->setFocusPolicy(Qt::NoFocus);
    loopBtn_->setToolTip(QStringLiteral("Play the passage over and over (L); choose it by "
                                        "clicking a beat and shift-clicking another"));
    QObject::connect(loopBtn_, &QPushButton::clicked, [this] { toggleLoop(); });
    loopStatus_ = new QLabel(row);
    // Room for the longest passage text, so that the controls after it do not move as it changes.
    loopStatus_->setMinimumWidth(
        loopStatus_->fontMetrics().horizontalAdvance(QString::fromUtf8("9999.99–9999.99")));

    countInBox_ = new QCheckBox(QStringLiteral("Count-in"), row);
    countInBox_->setFocusPolicy(Qt::NoFocus);
    QObject::connect(countInBox_, &QCheckBox::clicked, [this](bool on) { setCountIn(on); });

    trainerBox_ = new QCheckBox(QStringLiteral("Trainer"), row);
    trainerBox_->setFocusPolicy(Qt::NoFocus);
    QObject::connect(trainerBox_, &QCheckBox::clicked, [this](bool on) { setTrainerOn(on); });
    // Defaults: first pass at 60 %, rising to 100 % in steps of 10 % after every pass; both tempos
    // range from 10 % to 400 %.
    startSpin_ = percentSpin(row, 10, 400, 60, QStringLiteral(" %"),
                             QStringLiteral("Tempo of the first pass"));
    targetSpin_ =
        percentSpin(row, 10, 400, 100, QStringLiteral(" %"), QStringLiteral("Tempo to reach"));
    stepSpin_ = percentSpin(row, 1, 100, 10, QStringLiteral(" %"),
                            QStringLiteral("Raised by this much ..."));
    everySpin_ = percentSpin(row, 1, 100, 1, QStringLiteral(" pass"),
                             QStringLiteral("... every this many passes"));
    // Any spin change rebuilds the trainer settings at once; while the Trainer box is unchecked,
    // that only clears the trainer again.
    for (QSpinBox* spin : {startSpin_, targetSpin_, stepSpin_, everySpin_})
        QObject::connect(spin, &QSpinBox::valueChanged, [this] { applyTrainer(); });
    trainerStatus_ = new QLabel(row);

    box->addWidget(new QLabel(QStringLiteral("Track:"), row));
    box->addWidget(trackList_);
    box->addWidget(separator(row));
    box->addWidget(loopBtn_);
    box->addWidget(loopStatus_);
    box->addWidget(countInBox_);
    box->addWidget(separator(row));
    box->addWidget(trainerBox_);
    box->addWidget(startSpin_);
    box->addWidget(new QLabel(QString::fromUtf8("→"), row));
    box->addWidget(targetSpin_);
    box->addWidget(new QLabel(QStringLiteral("step"), row));
    box->addWidget(stepSpin_);
    box->addWidget(new QLabel(QStringLiteral("every"), row));
    box->addWidget(everySpin_);
    box->addWidget(trainerStatus_);
    box->addStretch(1);

    // The timer belongs to the row and is destroyed with it.
    statusTimer_ = new QTimer(row);
    statusTimer_->setInterval(kStatusIntervalMs);
    QObject::connect(statusTimer_, &QTimer::timeout, [this] { showTrainerStatus(); });
    statusTimer_->start();
    // Sets the controls once now, before the first timer tick.
    showTrainerStatus();
    return row;
}

QMenu* PracticeBar::buildMenu(QWidget* parent)
{
    // The transport's play/pause action comes first when the transport has one.
    menu_ = new QMenu(QStringLiteral("Playback"), parent);
    if (QAction* play = transport_.playPauseAction()) {
        menu_->addAction(play);
        menu_->addSeparator();
    }
    for (QAction* a : actions_) {
        if (a)
            menu_->addAction(a);
        else
            menu_->addSeparator();
    }
    return menu_;
}

void PracticeBar::songOpened()
{
    // Opening and closing both reset the practice state, so a passage from one song never carries
    // over to another.
    practice_.SongChanged();
    showPassage();
    fillTrackList();
    showTrainerStatus();
}

void PracticeBar::songClosing()
{
    practice_.SongChanged();
    showPassage();
    // Clearing the list emits index changes, which filling_ keeps from being read as a track
    // choice.
    filling_ = true;
    trackList_->clear();
    trackList_->setEnabled(false);
    filling_ = false;
    showTrainerStatus();
}

void PracticeBar::fillTrackList()
{
    const song::SongPtr& song = documents_.currentSong();
    filling_ = true;
    trackList_->clear();
    if (song) {
        trackList_->addItem(QStringLiteral("All tracks"),
                            QVariant::fromValue<qlonglong>(shell::TrackChoice::kAllTracks));
        for (std::size_t i = 0; i < song->Tracks.size(); ++i)
            trackList_->addItem(QStringLiteral("%1. %2").arg(i + 1).arg(
                                    QString::fromStdString(song->Tracks[i].Name)),
                                QVariant::fromValue<qlonglong>(static_cast<qlonglong>(i)));
        // "All tracks" is item 0, so each track sits one item later: a shown track 2 selects item
        // 3.
        trackList_->setCurrentIndex(static_cast<int>(pages_.tracks().Shown() + 1));
    }
    trackList_->setEnabled(song != nullptr);
    filling_ = false;
}

void PracticeBar::showTrack(std::int64_t track)
{
    // Nothing is saved or redrawn when there is no song or the page views refuse the track.
    if (!documents_.currentSong() || !pages_.tracks().Show(track))
        return;
    // The choice is saved per file, the page view rebuilt, and the list refilled so it matches
    // what the pages now show.
    shell::SaveTrackChoice(prefs_, documents_.currentFileURI(), pages_.tracks().Shown());
    refresh_();
    fillTrackList();
}

void PracticeBar::stepTrack(std::int64_t delta)
{
    if (!documents_.currentSong())
        return;
    // Read before Step, which may change it. Only when a single track was shown is the new choice
    // saved and the view rebuilt; with all tracks shown, the step only moves the view to the
    // playing beat.
    const bool oneTrack = !pages_.tracks().ShowsAll();
    if (!pages_.tracks().Step(delta))
        return;
    if (oneTrack) {
        shell::SaveTrackChoice(prefs_, documents_.currentFileURI(), pages_.tracks().Shown());
        refresh_();
        fillTrackList();
    }
    pages_.showPlayingBeat(playback_.PlayingAt());
}

void PracticeBar::move(shell::Move move)
{
    const song::SongPtr& song = documents_.currentSong();
    if (!song)
        return;
    // The transport's start position is preferred; when it is unset, the playing position is used.
    playback::Position from = transport_.startPosition();
    if (!from.valid())
        from = playback_.PlayingAt();
    const playback::Position to = shell::movePosition(*song, from, move);
    // A move that finds no valid position, such as past the last beat, changes nothing.
    if (!to.valid())
        return;
    // The anchor and the transport's start both move, so a later extend spans from this position.
    practice_.Anchor(to);
    transport_.setStartPosition(to.measure, to.beat);
}

void PracticeBar::toggleLoop()
{
    playback::Position here = transport_.startPosition();
    if (!here.valid())
        here = playback_.PlayingAt();
    // Without a song, an empty position goes to ToggleLoop instead of a stale start or playing
    // position.
    if (!documents_.currentSong())
        here = playback::Position{};
    practice_.ToggleLoop(here);
    showPassage();
    showTrainerStatus();
}

void PracticeBar::setCountIn(bool on)
{
    practice_.SetCountIn(on);
    showTrainerStatus();
}

void PracticeBar::setTrainerOn(bool on)
{
    // setChecked does not emit clicked, so calling this from the menu action updates the box
    // without running setTrainerOn a second time.
    trainerBox_->setChecked(on);
    applyTrainer();
}

void PracticeBar::applyTrainer()
{
    // The trainer's on state lives in the Trainer box; an unchecked box clears the trainer.
    if (!trainerBox_->isChecked()) {
        practice_.SetTrainer(std::nullopt);
    } else {
        practice_.SetTrainer(playback::TrainerSettings{startSpin_->value(), stepSpin_->value(),
                                                       everySpin_->value(), targetSpin_->value()});
    }
    showTrainerStatus();
}

void PracticeBar::showPassage()
{
    pages_.showPassage(practice_.Selection(), practice_.LoopOn());
}

void PracticeBar::showTrainerStatus()
{
    const bool loopOn = practice_.LoopOn();
    // Each pair of controls is set from practice_, so whichever control was used, its partner
    // follows.
    loopBtn_->setChecked(loopOn);
    loopAction_->setChecked(loopOn);
    countInBox_->setChecked(practice_.CountIn());
    countInAction_->setChecked(practice_.CountIn());
    // The trainer action follows the box, which holds the on state.
    trainerAction_->setChecked(trainerBox_->isChecked());
    // Zero-based whole measures 3 to 7 show as "4–8".
    if (const std::optional<playback::LoopRange> sel = practice_.Selection())
        loopStatus_->setText(positionText(sel->from) + QString::fromUtf8("–") +
                             positionText(sel->to));
    else
        loopStatus_->setText(QString());
    // The live trainer comes from playback_; its zero-based pass count is shown one higher, so
    // after 2 finished passes the label reads "pass 3".
    const std::optional<playback::SpeedTrainer> trainer = playback_.Trainer();
    if (!trainer) {
        trainerStatus_->setText(QString());
        return;
    }
    trainerStatus_->setText(
        QStringLiteral("now %1 %, pass %2").arg(trainer->Percent()).arg(trainer->Passes() + 1));
}

} // namespace corvanta::app
