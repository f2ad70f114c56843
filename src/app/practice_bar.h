#pragma once

#include "app/documents.h"
#include "app/page_views.h"
#include "app/preferences.h"
#include "app/transport_bar.h"
#include "playback/playback.h"
#include "shell/navigation.h"
#include "shell/practice.h"

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QSpinBox;
class QTimer;
class QWidget;

namespace corvanta::app {

// The practice row under the transport toolbar and the Playback menu: the track list, the loop
// over a passage chosen by shift-click, the count-in, the speed trainer, and the keyboard moves
// of the start position, the track and the tempo, each listed in the menu with its shortcut.
class PracticeBar
{
public:
    struct Parts
    {
        playback::Playback& playback;
        Preferences& prefs;
        const Documents& documents;
        PageViews& pages;
        TransportBar& transport;
        // Rebuilds the page view (after the shown track changed).
        std::function<void()> refresh;
    };

    explicit PracticeBar(Parts parts);
    PracticeBar(const PracticeBar&) = delete;
    PracticeBar& operator=(const PracticeBar&) = delete;
    ~PracticeBar();

    // The practice row; the shortcuts are added to `window`.
    QWidget* build(QWidget* window);
    // The Playback menu, owned by `parent`.
    QMenu* buildMenu(QWidget* parent);

    // The document's song changed: a new one is on show, or none.
    void songOpened();
    void songClosing();

    // The actions, for the menus and for tests.
    void showTrack(std::int64_t track);
    void stepTrack(std::int64_t delta);
    void move(shell::Move move);
    void toggleLoop();
    void setCountIn(bool on);
    void setTrainerOn(bool on);

    shell::Practice& practice() { return practice_; }
    QComboBox* trackList() const { return trackList_; }
    QAction* loopAction() const { return loopAction_; }
    QAction* countInAction() const { return countInAction_; }
    QAction* trainerAction() const { return trainerAction_; }
    QLabel* trainerStatus() const { return trainerStatus_; }
    QMenu* menu() const { return menu_; }

private:
    void fillTrackList();
    void applyTrainer();
    void showTrainerStatus();
    // Puts the passage and the loop as they now stand on the staves.
    void showPassage();
    QAction* addAction(QWidget* window, const QString& text, const QList<QKeySequence>& keys,
                       std::function<void()> fn);

    playback::Playback& playback_;
    Preferences& prefs_;
    const Documents& documents_;
    PageViews& pages_;
    TransportBar& transport_;
    std::function<void()> refresh_;
    shell::Practice practice_;

    QComboBox* trackList_ = nullptr;
    QPushButton* loopBtn_ = nullptr;
    QCheckBox* countInBox_ = nullptr;
    QCheckBox* trainerBox_ = nullptr;
    QSpinBox* startSpin_ = nullptr;
    QSpinBox* stepSpin_ = nullptr;
    QSpinBox* everySpin_ = nullptr;
    QSpinBox* targetSpin_ = nullptr;
    QLabel* trainerStatus_ = nullptr;
    QLabel* loopStatus_ = nullptr;
    QTimer* statusTimer_ = nullptr;
    QMenu* menu_ = nullptr;
    QAction* loopAction_ = nullptr;
    QAction* countInAction_ = nullptr;
    QAction* trainerAction_ = nullptr;
    // Every window-wide action, listed in the Playback menu in this order (null: a separator).
    std::vector<QAction*> actions_;
    // Filling the track list must not count as the user choosing a track.
    bool filling_ = false;
};

} // namespace corvanta::app
