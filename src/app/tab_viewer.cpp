#include "app/tab_viewer.h"

#include "app/app_info.h"
#include "app/app_theme.h"
#include "app/centered_fixed_width.h"
#include "app/program_objects.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace corvanta::app {

namespace {

constexpr std::array<std::int64_t, 3> kPageWidths{800, 1000, 1200};
constexpr const char* kPageWidthLabels[] = {"Page Width: Narrow (800)", "Page Width: Medium (1000)",
                                            "Page Width: Wide (1200)"};
constexpr int kToolbarPadding = 4;
constexpr int kTempoEntryWidth = 52;

QPushButton* makeButton(QWidget* parent, const QIcon& icon, const QString& text)
{
    auto* b = new QPushButton(icon, text, parent);
    // The buttons never take the keyboard focus, so that Space always reaches the window's
    // play/stop shortcut instead of clicking whichever button was pressed last.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QAction* checkItem(QMenu* menu, const QString& text, bool checked)
{
    QAction* a = menu->addAction(text);
    a->setCheckable(true);
    a->setChecked(checked);
    return a;
}

} // namespace

TabViewer::TabViewer(TabViewerParts parts, const AppSettings& settings)
    : app_(parts.app), prefs_(parts.prefs), dialogs_(parts.dialogs), bus_(parts.bus),
      playback_(parts.playback), plugins_(parts.plugins), runOnUi_(std::move(parts.runOnUi)),
      parse_(std::move(parts.parse)), notices_(std::move(parts.notices)),
      viewMode_(settings.ViewMode), showHeader_(settings.ShowHeader), darkMode_(settings.DarkMode),
      pageWidth_(settings.PageWidth), transport_(parts.playback, parts.bus),
      tempo_(parts.playback, [this](const std::string& uri, std::int64_t bpm) {
          SaveTempoForFile(prefs_, uri, bpm);
      })
{
    window_ = std::make_unique<MainWindow>();
    window_->setWindowTitle(kWindowTitle);
    window_->resize(1200, 900);
    window_->setDropHandler([this](const QString& path) { openChosenFile(path); });

    pageContainer_ = new QStackedWidget();
    applyTheme();
    setupUI();

    transport_.SetView(this);
    tempo_.SetView(this);
    tempo_.Disable();

    // Work the bus handlers queue from the playback worker may arrive after the viewer is gone
    // (at shutdown); it is dropped then.
    const core::RunOnUiThread whileAlive =
        [run = runOnUi_, alive = std::weak_ptr<char>(alive_)](std::function<void()> work) {
            run([alive, work = std::move(work)] {
                if (alive.lock())
                    work();
            });
        };
    transport_.Subscribe(whileAlive);
    tempo_.FollowPlayback(bus_, whileAlive);
}

TabViewer::~TabViewer()
{
    alive_.reset();
    if (loader_.joinable())
        loader_.join();
    setBusy(false);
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
    buildViewMenu();
    buildFileMenu();
    rebuildPluginsMenu();

    spaceAction_ = new QAction(QStringLiteral("Play/Stop"), window_.get());
    spaceAction_->setShortcut(QKeySequence(Qt::Key_Space));
    spaceAction_->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(spaceAction_, &QAction::triggered, [this] { togglePlayback(); });
    window_->addAction(spaceAction_);

    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    toolbar_ = buildToolbar();
    column->addWidget(toolbar_);

    grayBg_ = new QWidget(content);
    grayBg_->setObjectName(QStringLiteral("pageArea"));
    grayBg_->setAutoFillBackground(true);
    auto* stack = new QVBoxLayout(grayBg_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(pageContainer_);
    column->addWidget(grayBg_, 1);
    applyTheme();

    window_->setCentralWidget(content);
}

void TabViewer::buildFileMenu()
{
    fileMenu_ = new QMenu(QStringLiteral("File"), window_.get());
    QAction* open = fileMenu_->addAction(QStringLiteral("Open"));
    open->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    QObject::connect(open, &QAction::triggered, [this] { openFile(); });

    miReopenLast_ = fileMenu_->addAction(QStringLiteral("Reopen Last File"));
    miReopenLast_->setEnabled(!prefs_.String(kKeyLastFile, "").empty());
    QObject::connect(miReopenLast_, &QAction::triggered, [this] { reopenLastFile(); });

    QAction* close = fileMenu_->addAction(QStringLiteral("Close"));
    close->setShortcut(QKeySequence(QStringLiteral("Ctrl+W")));
    QObject::connect(close, &QAction::triggered, [this] { closeFile(); });

    fileMenu_->addSeparator();
    QAction* quit = fileMenu_->addAction(QStringLiteral("Quit"));
    quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    // Through the window's close, so that quitting runs the same close sequence.
    QObject::connect(quit, &QAction::triggered, [this] { window_->close(); });
}

void TabViewer::buildViewMenu()
{
    viewMenu_ = new QMenu(QStringLiteral("View"), window_.get());
    miSinglePage_ = checkItem(viewMenu_, QStringLiteral("Single Page"), false);
    QObject::connect(miSinglePage_, &QAction::triggered,
                     [this] { setViewMode(std::string(kViewSinglePage)); });
    miMultipage_ = checkItem(viewMenu_, QStringLiteral("Multipage"), false);
    QObject::connect(miMultipage_, &QAction::triggered,
                     [this] { setViewMode(std::string(kViewMultipage)); });
    viewMenu_->addSeparator();
    miShowHeader_ = checkItem(viewMenu_, QStringLiteral("Show Header"), false);
    QObject::connect(miShowHeader_, &QAction::triggered, [this] { toggleShowHeader(); });
    viewMenu_->addSeparator();
    for (std::size_t i = 0; i < kPageWidths.size(); ++i) {
        miPageWidths_[i] = checkItem(viewMenu_, QString::fromUtf8(kPageWidthLabels[i]), false);
        const std::int64_t width = kPageWidths[i];
        QObject::connect(miPageWidths_[i], &QAction::triggered,
                         [this, width] { setPageWidth(width); });
    }
    viewMenu_->addSeparator();
    miDarkMode_ = checkItem(viewMenu_, QStringLiteral("Dark Mode"), false);
    QObject::connect(miDarkMode_, &QAction::triggered, [this] { toggleDarkMode(); });
    updateViewChecks();
}

QWidget* TabViewer::buildToolbar()
{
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
    row->addStretch(1);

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
        applyTempoFromEntry(tempoEntry_->text().toStdString());
        tempoEntry_->clearFocus();
    });
    return bar;
}

void TabViewer::updateViewChecks()
{
    miSinglePage_->setChecked(viewMode_ == kViewSinglePage);
    miMultipage_->setChecked(viewMode_ == kViewMultipage);
    miShowHeader_->setChecked(showHeader_);
    for (std::size_t i = 0; i < kPageWidths.size(); ++i)
        miPageWidths_[i]->setChecked(pageWidth_ == kPageWidths[i]);
    miDarkMode_->setChecked(darkMode_);
}

void TabViewer::setViewMode(const std::string& mode)
{
    viewMode_ = mode;
    updateViewChecks();
    prefs_.SetString(kKeyViewMode, mode);
    refresh();
}

void TabViewer::toggleShowHeader()
{
    showHeader_ = !showHeader_;
    updateViewChecks();
    prefs_.SetBool(kKeyShowHeader, showHeader_);
    refresh();
}

void TabViewer::setPageWidth(std::int64_t width)
{
    pageWidth_ = width;
    updateViewChecks();
    prefs_.SetInt(kKeyPageWidth, width);
    refresh();
}

void TabViewer::toggleDarkMode()
{
    darkMode_ = !darkMode_;
    updateViewChecks();
    prefs_.SetBool(kKeyDarkMode, darkMode_);
    applyTheme();
    // The staves take their colours when they are built.
    refresh();
}

void TabViewer::applyTheme()
{
    AppTheme{darkMode_ ? AppTheme::Variant::Dark : AppTheme::Variant::Light}.install(app_);
    if (!grayBg_)
        return;
    // Only the background role is set here; every other role follows the application palette.
    QPalette p;
    p.setColor(QPalette::Window, pageAreaColor(darkMode_));
    grayBg_->setPalette(p);
    grayBg_->update();
}

void TabViewer::showAbout()
{
    dialogs_.showAbout(notices_);
}

void TabViewer::setThirdPartyNotices(std::vector<ThirdPartyNotice> notices)
{
    notices_ = std::move(notices);
}

void TabViewer::updateWindowTitle()
{
    QString title = QString::fromUtf8(kWindowTitle);
    if (currentSong_ && !currentFileURI_.empty()) {
        const QString name = QUrl(QString::fromStdString(currentFileURI_)).fileName();
        if (!name.isEmpty())
            title += QStringLiteral(" - ") + name;
    }
    window_->setWindowTitle(title);
}

void TabViewer::closeSequence()
{
    playback_.Stop();
    playback_.WaitForWorkers();
    if (plugins_ != nullptr)
        plugins_->ShutdownAll();
    if (auto* store = dynamic_cast<QSettingsPreferences*>(&prefs_))
        store->Flush();
    QApplication::quit();
}

int TabViewer::Run()
{
    window_->setCloseHandler([this] { closeSequence(); });
    window_->show();
    return QApplication::exec();
}

} // namespace corvanta::app
