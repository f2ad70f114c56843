#pragma once

#include "app/documents.h"
#include "app/page_views.h"
#include "app/preferences.h"
#include "core/event_bus.h"
#include "core/ui_thread.h"
#include "playback/playback.h"
#include "shell/tempo_control.h"
#include "shell/transport.h"

#include <cstdint>
#include <string>

class QAction;
class QLineEdit;
class QPushButton;
class QWidget;

namespace corvanta::app {

// The transport toolbar: Play, Continue and Stop, the tempo controls and the Space shortcut.
// It drives the transport and tempo state and shows what they decide on the toolbar and on the
// staves of the page view.
class TransportBar final : private shell::TransportView, private shell::TempoView
{
public:
    TransportBar(playback::Playback& playback, core::EventBus& bus, Preferences& prefs,
                 const Documents& documents, PageViews& pages);
    TransportBar(const TransportBar&) = delete;
    TransportBar& operator=(const TransportBar&) = delete;
    ~TransportBar() override;

    // Builds the toolbar and adds the Space shortcut to `window`.
    QWidget* build(QWidget* window);
    // Follows playback through the bus; the handlers hand their work to `runOnUi`.
    void subscribe(const core::RunOnUiThread& runOnUi);

    void play();
    void continuePlayback();
    void stopPressed();
    // Space: whichever of Continue, Play and Stop the toolbar offers; nothing when none is.
    void togglePlayback();
    void setStartPosition(std::int64_t measure, std::int64_t beat);
    void adjustTempo(std::int64_t step);
    void applyTempoFromEntry(const std::string& text);
    void resetTempo();

    // The document's song changed: a new one shows at `tempo`, or the current one goes.
    void fileOpened(std::int64_t tempo);
    void fileClosing();

    shell::Position startPosition() const { return transport_.StartPosition(); }
    shell::TransportState state() const { return transport_.State(); }
    QPushButton* playButton() const { return playBtn_; }
    QPushButton* continueButton() const { return continueBtn_; }
    QPushButton* stopButton() const { return stopBtn_; }
    QPushButton* tempoDownButton() const { return tempoDownBtn_; }
    QPushButton* tempoUpButton() const { return tempoUpBtn_; }
    QPushButton* tempoResetButton() const { return tempoResetBtn_; }
    QLineEdit* tempoEntry() const { return tempoEntry_; }
    QAction* playPauseAction() const { return spaceAction_; }

private:
    // TransportView and TempoView, called by the transport on the UI thread.
    void ShowToolbar(const shell::ToolbarLook& look) override;
    void MarkStartBeat(shell::Position songPosition) override;
    void ShowPlayingBeat(shell::Position songPosition) override;
    void ShowTempoText(const std::string& text) override;
    void SetTempoControlsEnabled(bool enabled) override;

    core::EventBus& bus_;
    const Documents& documents_;
    PageViews& pages_;

    QPushButton* playBtn_ = nullptr;
    QPushButton* continueBtn_ = nullptr;
    QPushButton* stopBtn_ = nullptr;
    QPushButton* tempoDownBtn_ = nullptr;
    QPushButton* tempoUpBtn_ = nullptr;
    QPushButton* tempoResetBtn_ = nullptr;
    QLineEdit* tempoEntry_ = nullptr;
    QAction* spaceAction_ = nullptr;

    shell::Transport transport_;
    shell::TempoControl tempo_;
};

} // namespace corvanta::app
