/*
 * Builds the transport toolbar and forwards its clicks and the Space shortcut to the shell
 * Transport and TempoControl. Those decide the state and call back through the private view
 * overrides, which set the buttons, the tempo text and, through PageViews, the beat marks. build
 * must run before anything makes them show state, because SetView draws into the widgets at once.
 * fileOpened and fileClosing then enable or disable playback and tempo. The current song and file
 * URI are read from Documents on each action, so the actions follow whichever document is current.
 */
#include "app/transport_bar.h"

#include "app/centered_fixed_width.h"
#include "app/settings.h"
#include "view/tab_staff.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace corvanta::app {

namespace {

// Used for the row's margins, the spacing between widgets and the extra width of the one-symbol
// buttons.
constexpr int kToolbarPadding = 4;
// Shared by the entry's layout and its box, so the row cannot stretch the entry.
constexpr int kTempoEntryWidth = 52;

QPushButton* makeButton(QWidget* parent, const QIcon& icon, const QString& text)
{
    auto* b = new QPushButton(icon, text, parent);
    // The buttons never take the keyboard focus, so that Space always reaches the window's
    // play/stop shortcut instead of clicking whichever button was pressed last.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// Maps the transport's stop-icon name to a style icon: skip-backward for "mediaReplay", the stop
// icon for any other name.
QIcon standardIcon(const QWidget* w, std::string_view name)
{
    // Reset goes back to the start of the song; it must not look like the tempo's reset button,
    // which shows the reload arrows.
    if (name == "mediaReplay")
        return w->style()->standardIcon(QStyle::SP_MediaSkipBackward);
    return w->style()->standardIcon(QStyle::SP_MediaStop);
}

} // namespace

TransportBar::TransportBar(playback::Playback& playback, core::EventBus& bus, Preferences& prefs,
                           const Documents& documents, PageViews& pages)
    : bus_(bus), documents_(documents), pages_(pages), transport_(playback, bus),
      tempo_(playback, [&prefs](const std::string& uri, std::int64_t bpm) {
          // Each file's tempo is stored under the URI the tempo control passes, so every file
          // keeps its own tempo.
          SaveTempoForFile(prefs, uri, bpm);
      })
{
}

TransportBar::~TransportBar() = default;

void TransportBar::subscribe(const core::RunOnUiThread& runOnUi)
{
    transport_.Subscribe(runOnUi);
    tempo_.FollowPlayback(bus_, runOnUi);
}

QWidget* TransportBar::build(QWidget* window)
{
    // Parented to the window, which owns it. With WindowShortcut context, Space works wherever the
    // focus is inside that window.
    spaceAction_ = new QAction(QStringLiteral("Play/Stop"), window);
    spaceAction_->setShortcut(QKeySequence(Qt::Key_Space));
    spaceAction_->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(spaceAction_, &QAction::triggered, [this] { togglePlayback(); });
    window->addAction(spaceAction_);

    auto* bar = new QWidget();
    bar->setObjectName(QStringLiteral("toolbar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(kToolbarPadding, kToolbarPadding, kToolbarPadding, kToolbarPadding);
    row->setSpacing(kToolbarPadding);
    QStyle* style = bar->style();

    playBtn_ = makeButton(bar, style->standardIcon(QStyle::SP_MediaPlay), QStringLiteral("Play"));
    continueBtn_ =
        makeButton(bar, style->standardIcon(QStyle::SP_MediaPlay), QStringLiteral("Continue"));
    stopBtn_ = makeButton(bar, style->standardIcon(QStyle::SP_MediaStop), QStringLiteral("Stop"));
    auto* separator = new QFrame(bar);
    separator->setFrameShape(QFrame::VLine);
    separator->setFrameShadow(QFrame::Sunken);
    auto* tempoLabel = new QLabel(QString::fromUtf8("♩="), bar);
    tempoDownBtn_ = makeButton(bar, QIcon(), QString::fromUtf8("◀"));
    tempoEntry_ = new QLineEdit(QStringLiteral("---"));
    tempoEntry_->setAlignment(Qt::AlignCenter);
    // Focus only by a click: typing Space into the entry must not reach it by accident.
    tempoEntry_->setFocusPolicy(Qt::ClickFocus);
    auto* tempoBox = new QWidget(bar);
    // CenteredFixedWidth holds the entry at kTempoEntryWidth, and the box gets the same fixed
    // width, so neither grows with the row.
    auto* tempoLayout = new CenteredFixedWidth(kTempoEntryWidth, tempoBox);
    tempoLayout->addWidget(tempoEntry_);
    tempoBox->setFixedWidth(kTempoEntryWidth);
    tempoUpBtn_ = makeButton(bar, QIcon(), QString::fromUtf8("▶"));
    tempoResetBtn_ = makeButton(bar, style->standardIcon(QStyle::SP_BrowserReload), QString());
    tempoResetBtn_->setToolTip(QStringLiteral("Reset tempo"));
    // Push buttons are wide by default; these show one symbol each.
    for (QPushButton* b : {tempoDownBtn_, tempoUpBtn_, tempoResetBtn_})
        b->setFixedWidth(b->sizeHint().height() + kToolbarPadding * 2);

    for (QWidget* w :
         std::initializer_list<QWidget*>{playBtn_, continueBtn_, stopBtn_, separator, tempoLabel,
                                         tempoDownBtn_, tempoBox, tempoUpBtn_, tempoResetBtn_})
        row->addWidget(w);
    // The trailing stretch keeps the controls packed to the left.
    row->addStretch(1);

    // Until a file opens nothing can play, so the buttons start greyed or hidden. ShowToolbar
    // replaces this state once the transport reports.
    playBtn_->setEnabled(false);
    continueBtn_->hide();
    stopBtn_->setEnabled(false);
    for (QWidget* w :
         std::initializer_list<QWidget*>{tempoDownBtn_, tempoEntry_, tempoUpBtn_, tempoResetBtn_})
        w->setEnabled(false);

    QObject::connect(playBtn_, &QPushButton::clicked, [this] { play(); });
    QObject::connect(continueBtn_, &QPushButton::clicked, [this] { continuePlayback(); });
    QObject::connect(stopBtn_, &QPushButton::clicked, [this] { stopPressed(); });
    QObject::connect(tempoDownBtn_, &QPushButton::clicked, [this] { adjustTempo(-1); });
    QObject::connect(tempoUpBtn_, &QPushButton::clicked, [this] { adjustTempo(+1); });
    QObject::connect(tempoResetBtn_, &QPushButton::clicked, [this] { resetTempo(); });
    QObject::connect(tempoEntry_, &QLineEdit::returnPressed, [this] {
        // The raw text is passed on, and TempoControl deals with its contents.
        applyTempoFromEntry(tempoEntry_->text().toStdString());
        // Dropping the focus after Enter lets Space reach the play/stop shortcut again.
        tempoEntry_->clearFocus();
    });
    // The views show the state at once, so they are set only now that the widgets exist.
    transport_.SetView(this);
    tempo_.SetView(this);
    // Matches the greyed tempo controls until fileOpened supplies a tempo.
    tempo_.Disable();
    return bar;
}

void TransportBar::fileOpened(std::int64_t tempo)
{
    transport_.FileOpened();
    tempo_.Enable(tempo);
}

void TransportBar::fileClosing()
{
    transport_.FileClosed();
    tempo_.Disable();
}

void TransportBar::play()
{
    // The song is read at the moment of the press, so playback uses the document that is current
    // then.
    transport_.Play(documents_.currentSong());
}

void TransportBar::continuePlayback()
{
    transport_.Continue(documents_.currentSong());
}

void TransportBar::stopPressed()
{
    transport_.StopPressed();
}

void TransportBar::togglePlayback()
{
    transport_.SpacePressed(documents_.currentSong());
}

void TransportBar::setStartPosition(std::int64_t measure, std::int64_t beat)
{
    transport_.SetStartPosition(measure, beat);
}

void TransportBar::adjustTempo(std::int64_t step)
{
    // The song and URI go along so the control can apply the new tempo to that song and save it
    // for that file.
    tempo_.Adjust(step, documents_.currentSong().get(), documents_.currentFileURI());
}

void TransportBar::applyTempoFromEntry(const std::string& text)
{
    tempo_.ApplyFromEntry(text, documents_.currentSong().get(), documents_.currentFileURI());
}

void TransportBar::resetTempo()
{
    tempo_.Reset(documents_.currentSong().get(), documents_.currentFileURI());
}

void TransportBar::ShowToolbar(const shell::ToolbarLook& look)
{
    playBtn_->setVisible(look.playShown);
    playBtn_->setEnabled(look.playEnabled);
    continueBtn_->setVisible(look.continueShown);
    // Continue is enabled exactly when it is shown; the look has no separate enabled flag for it.
    continueBtn_->setEnabled(look.continueShown);
    stopBtn_->setEnabled(look.stopEnabled);
    stopBtn_->setText(
        QString::fromUtf8(look.stopText.data(), static_cast<qsizetype>(look.stopText.size())));
    stopBtn_->setIcon(standardIcon(stopBtn_, look.stopIcon));
}

void TransportBar::MarkStartBeat(shell::Position songPosition)
{
    // The page views draw the marks; the toolbar only passes on the song position.
    pages_.markStartBeat(songPosition);
}

void TransportBar::ShowPlayingBeat(shell::Position songPosition)
{
    pages_.showPlayingBeat(songPosition);
}

void TransportBar::ShowTempoText(const std::string& text)
{
    tempoEntry_->setText(QString::fromStdString(text));
}

void TransportBar::SetTempoControlsEnabled(bool enabled)
{
    // The same four controls that build disables; the tempo control enables or disables them
    // together.
    for (QWidget* w :
         std::initializer_list<QWidget*>{tempoDownBtn_, tempoEntry_, tempoUpBtn_, tempoResetBtn_})
        w->setEnabled(enabled);
}

} // namespace corvanta::app
