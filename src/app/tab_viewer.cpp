/*
 * Assembles the main window from its parts and runs it. The constructor creates the view settings,
 * documents, track toggles, page views, transport bar, practice bar and plugins menu, linking them
 * through callbacks on `this`, then builds widgets and menus in setupUI and subscribes the
 * transport to the bus through a runner that drops work once the viewer is gone. refresh replaces
 * the page view when Documents shows a file or the view settings or practice bar ask for it, and
 * records the height multipage pages were split for; resizes restart a 200 ms timer that refreshes
 * only if that height changed. Run installs closeSequence as the window's close handler.
 */
#include "app/tab_viewer.h"

#include "app/app_info.h"
#include "app/page_plan.h"
#include "app/program_objects.h"
#include "core/event_names.h"
#include "plugin/manager.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QVBoxLayout>

namespace corvanta::app {

TabViewer::TabViewer(TabViewerParts parts, const AppSettings& settings)
    : prefs_(parts.prefs), dialogs_(parts.dialogs), bus_(parts.bus), playback_(parts.playback),
      plugins_(parts.plugins), notices_(std::move(parts.notices))
{
    window_ = std::make_unique<MainWindow>();
    window_->setWindowTitle(kWindowTitle);
    window_->resize(1200, 900);
    // Geometry is stored as Base64 by closeSequence; with nothing stored the window keeps the
    // 1200×900 size set above.
    const std::string geometry = prefs_.String(kKeyWindowGeometry, "");
    if (!geometry.empty())
        window_->restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(geometry)));

    // Created first because the page views take `*view_` and setupUI builds its menu.
    view_ = std::make_unique<ViewSettings>(parts.app, prefs_, settings, [this] { refresh(); });
    view_->applyTheme();
    // The opened and closing hooks call trackToggles_, transportBar_ and practiceBar_, which are
    // created below, so Documents must not fire them before this constructor has finished.
    documents_ = std::make_unique<Documents>(Documents::Parts{
        prefs_, dialogs_, bus_, playback_, *window_, parts.runOnUi, std::move(parts.parse),
        DocumentHooks{
            .shown = [this] { refresh(); },
            .opened =
                [this](std::int64_t tempo) {
                    trackToggles_->fileOpened();
                    transportBar_->fileOpened(tempo);
                    practiceBar_->songOpened();
                },
            .closing =
                [this] {
                    trackToggles_->fileClosing();
                    transportBar_->fileClosing();
                    practiceBar_->songClosing();
                },
        }});
    // The URI is looked up on each call, so toggles follow whichever file is current.
    trackToggles_ = std::make_unique<TrackTogglesPart>(
        prefs_, playback_.Mix(), [this] { return documents_->currentFileURI(); });
    // A click on a page sets the transport's start position; the page height is asked for when
    // multipage pages are split.
    pages_ = std::make_unique<PageViews>(
        *view_, [this](int measure, int beat) { transportBar_->setStartPosition(measure, beat); },
        [this] { return pageHeight(); });
    pages_->setHeadingDecorator([this](std::size_t track, QWidget* heading) {
        return trackToggles_->decorate(track, heading);
    });
    transportBar_ = std::make_unique<TransportBar>(playback_, bus_, prefs_, *documents_, *pages_);
    practiceBar_ = std::make_unique<PracticeBar>(PracticeBar::Parts{
        playback_, prefs_, *documents_, *pages_, *transportBar_, [this] { refresh(); }});
    pluginsMenu_ = std::make_unique<PluginsMenu>(PluginsMenu::Parts{
        prefs_, dialogs_, plugins_, parts.runOnUi, window_.get(), [this] { rebuildMenuBar(); }});

    window_->setDropHandler([this](const QString& path) { documents_->openChosenFile(path); });
    resplit_ = new QTimer(window_.get());
    resplit_->setSingleShot(true);
    resplit_->setInterval(200);
    // start() restarts a running single-shot timer, so this fires 200 ms after the last resize;
    // the height is checked again because the window may have returned to the split height.
    QObject::connect(resplit_, &QTimer::timeout, [this] {
        if (splitIsStale())
            refresh();
    });
    window_->setResizeHandler([this] { windowResized(); });
    pageContainer_ = new QStackedWidget();
    setupUI();
    audioExport_ = std::make_unique<AudioExport>(
        AudioExport::Parts{window_.get(), *documents_, playback_, prefs_});
    audioExport_->addTo(documents_->menu());
    soundFontMenu_ = std::make_unique<SoundFontMenu>(
        SoundFontMenu::Parts{window_.get(), prefs_, dialogs_, parts.sound, parts.runOnUi});
    // The SoundFont entries go into the practice bar's menu only when it has one.
    if (practiceBar_->menu())
        soundFontMenu_->addTo(practiceBar_->menu());

    // Work the bus handlers queue from the playback worker may arrive after the viewer is gone
    // (at shutdown); it is dropped then.
    const core::RunOnUiThread whileAlive =
        [run = parts.runOnUi, alive = std::weak_ptr<char>(alive_)](std::function<void()> work) {
            // Jobs queued after `alive_` is reset find the weak pointer expired and are skipped.
            run([alive, work = std::move(work)] {
                if (alive.lock())
                    work();
            });
        };
    transportBar_->subscribe(whileAlive);
}

TabViewer::~TabViewer()
{
    // Reset before stopping playback so that jobs already queued on the UI thread are dropped.
    // Members are then destroyed in reverse order of declaration, parts first and `owned_` last.
    alive_.reset();
    // No worker may still be publishing to the transport's handlers once they are gone.
    playback_.Stop();
    playback_.WaitForWorkers();
}

void TabViewer::adoptProgramObjects(std::unique_ptr<ProgramObjects> objects)
{
    owned_ = std::move(objects);
}

void TabViewer::setupUI()
{
    view_->buildMenu(window_.get());
    // Through the window's close, so that quitting runs the same close sequence.
    documents_->buildMenu(window_.get(), [this] { window_->close(); });
    // Created before pluginsMenu_->rebuild() because rebuildMenuBar, the plugins menu's callback,
    // adds helpMenu_ to the bar.
    helpMenu_ = new QMenu(QStringLiteral("Help"), window_.get());
    QObject::connect(helpMenu_->addAction(QStringLiteral("About")), &QAction::triggered,
                     [this] { showAbout(); });
    pluginsMenu_->rebuild();

    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // pageHeight() reads toolbar_ and practiceRow_, so they must exist before any multipage
    // refresh.
    toolbar_ = transportBar_->build(window_.get());
    column->addWidget(toolbar_);
    practiceRow_ = practiceBar_->build(window_.get());
    column->addWidget(practiceRow_);
    practiceBar_->buildMenu(window_.get());
    // Runs after every part has built its menu, so each one it adds exists.
    rebuildMenuBar();

    pageArea_ = new QWidget(content);
    pageArea_->setObjectName(QStringLiteral("pageArea"));
    pageArea_->setAutoFillBackground(true);
    auto* stack = new QVBoxLayout(pageArea_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(pageContainer_);
    // Stretch 1 gives the pages all height the toolbar rows leave.
    column->addWidget(pageArea_, 1);
    view_->setPageArea(pageArea_);

    window_->setCentralWidget(content);
}

void TabViewer::rebuildMenuBar()
{
    QMenuBar* bar = window_->menuBar();
    // Removes the bar's entries only; the menus belong to their parts and are re-added below in a
    // fixed order.
    bar->clear();
    bar->addMenu(documents_->menu());
    bar->addMenu(view_->menu());
    if (practiceBar_ && practiceBar_->menu())
        bar->addMenu(practiceBar_->menu());
    bar->addMenu(pluginsMenu_->menu());
    bar->addMenu(helpMenu_);
}

void TabViewer::refresh()
{
    pages_->clear();
    while (pageContainer_->count() > 0) {
        QWidget* old = pageContainer_->widget(0);
        pageContainer_->removeWidget(old);
        old->hide();
        // A staff of the old view may be the one whose click led here.
        old->deleteLater();
    }
    // Stays 0 unless a song is shown in the multipage view, which turns resize handling off.
    splitHeight_ = 0;
    if (const song::SongPtr& song = documents_->currentSong()) {
        if (view_->multipage())
            splitHeight_ = pageHeight();
        QWidget* view = pages_->build(*song, transportBar_->startPosition());
        pageContainer_->addWidget(view);
        pageContainer_->setCurrentWidget(view);
    }
    pageContainer_->update();
    // Emitted after each rebuild, with no payload, even when no song is open.
    bus_.Emit(core::kRenderEvent, nullptr);
}

int TabViewer::pageHeight() const
{
    // Before the window is laid out its height is not usable, so an assumed height is used. For
    // example 900 minus a 24-pixel menu bar, a 40-pixel toolbar, a 30-pixel practice row and a
    // 16-pixel scroll bar leaves 790.
    int h = window_->height();
    if (h < kMinLaidOutHeight)
        h = kAssumedWindowHeight;
    // The pages get what the menu bar, the toolbar and the page strip's scroll bar leave of the
    // window; splitting by the whole window height would cut the last row of staves off.
    h -= window_->menuBar()->sizeHint().height();
    h -= toolbar_->sizeHint().height();
    if (practiceRow_)
        h -= practiceRow_->sizeHint().height();
    h -= window_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return h;
}

bool TabViewer::splitIsStale() const
{
    // A height of 0 is never stale, so the single-page view is not rebuilt on resize.
    return splitHeight_ != 0 && splitHeight_ != pageHeight();
}

void TabViewer::windowResized()
{
    // Only restarts the timer; a burst of resizes ends in one refresh.
    if (splitIsStale())
        resplit_->start();
}

void TabViewer::showAbout()
{
    dialogs_.showAbout(notices_);
}

void TabViewer::setThirdPartyNotices(std::vector<ThirdPartyNotice> notices)
{
    notices_ = std::move(notices);
}

void TabViewer::closeSequence()
{
    // Playback is stopped and its workers joined before plugins shut down, so no late event
    // reaches a plugin.
    playback_.Stop();
    playback_.WaitForWorkers();
    prefs_.SetString(kKeyWindowGeometry, window_->saveGeometry().toBase64().toStdString());
    if (plugins_ != nullptr)
        plugins_->ShutdownAll();
    // Only the QSettings-backed store is flushed; other Preferences kinds, such as those tests
    // use, are left as they are.
    if (auto* store = dynamic_cast<QSettingsPreferences*>(&prefs_))
        store->Flush();
    QApplication::quit();
}

int TabViewer::Run()
{
    // Installed here rather than in the constructor, so closing the window before Run does not run
    // the close sequence.
    window_->setCloseHandler([this] { closeSequence(); });
    window_->show();
    return QApplication::exec();
}

} // namespace corvanta::app
