/*
 * Keeps the open document and its File menu. Every way of opening (the menu, Open Recent, Reopen
 * Last File, drops, plugins) ends in loadDocument. It reads the bytes under a size cap and parses
 * them either at once or, above kSyncParseLimit, on a worker whose result returns through
 * runOnUi_. finishLoad then makes the song and its URI current, updates the recent list, applies
 * any stored tempo override, runs the hooks, retitles the window and emits the file-open event.
 * The UI thread mirrors currentSong_ into publishedSong_ under a mutex, and currentSongInfo builds
 * a cached summary from it for any thread.
 */
#include "app/documents.h"

#include "app/app_info.h"
#include "app/main_window.h"
#include "app/settings.h"
#include "core/event_names.h"
#include "song/score_file.h"
#include "song/song_limits.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QStatusBar>
#include <QUrl>

namespace corvanta::app {

namespace {

const QStringList kScoreExtensions{
    QStringLiteral(".gp"),  QStringLiteral(".gp3"), QStringLiteral(".gp4"), QStringLiteral(".gp5"),
    QStringLiteral(".gp6"), QStringLiteral(".gp7"), QStringLiteral(".gpx")};

using core::kFileCloseEvent;
using core::kFileOpenEvent;

// The one URI text of a local file, whichever way it was reached (dialog, drop, reopen, plugin):
// the absolute, cleaned path as a file:// URI. It keys the file's tempo override.
std::string fileUriText(const QString& path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return QUrl::fromLocalFile(absolute).toString().toStdString();
}

// Reads the whole stream, opening it first when needed, but never more than a score can hold:
// a huge file or a device that never ends is refused at the cap.
core::Result<QByteArray> readAllBytes(QIODevice& stream)
{
    if (!stream.isOpen() && !stream.open(QIODevice::ReadOnly))
        return core::Error(stream.errorString().toStdString());
    constexpr auto cap = static_cast<qint64>(song::kMaxScoreFileBytes);
    // The size is used only for random-access devices; for a sequential one size() is not its
    // whole length, so it is judged by what is read.
    if (!stream.isSequential() && stream.size() > cap)
        return song::fileTooLarge(song::kMaxScoreFileBytes);
    // Asking for one byte past the cap tells an over-cap stream from one of exactly the cap: cap
    // bytes pass, cap + 1 bytes are refused below.
    QByteArray bytes = stream.read(cap + 1);
    // The byte array alone does not show a read error, so a file device is asked whether the read
    // failed part-way.
    auto* file = qobject_cast<QFileDevice*>(&stream);
    if (file && file->error() != QFileDevice::NoError)
        return core::Error(file->errorString().toStdString());
    if (bytes.size() > cap)
        return song::fileTooLarge(song::kMaxScoreFileBytes);
    return bytes;
}

core::EventData fileOpenPayload(const core::SongInfo& info)
{
    core::EventMap song{{"title", info.Title},
                        {"artist", info.Artist},
                        {"album", info.Album},
                        {"tempo", info.Tempo},
                        {"time_signature", info.TimeSignature},
                        {"key_signature", info.KeySignature}};
    return core::makeEventData(core::EventMap{{"song", std::move(song)}});
}

} // namespace

Documents::Documents(Parts parts)
    : prefs_(parts.prefs), dialogs_(parts.dialogs), bus_(parts.bus), playback_(parts.playback),
      window_(parts.window), runOnUi_(std::move(parts.runOnUi)), parse_(std::move(parts.parse)),
      hooks_(std::move(parts.hooks))
{
}

Documents::~Documents()
{
    // alive_ goes first so that a result the worker has already queued finds its weak pointer
    // expired and is dropped; the join then waits for the parse, and setBusy(false) restores the
    // cursor if a load was running.
    alive_.reset();
    if (loader_.joinable())
        loader_.join();
    setBusy(false);
}

QMenu* Documents::buildMenu(QWidget* parent, std::function<void()> quit)
{
    menu_ = new QMenu(QStringLiteral("File"), parent);
    QAction* open = menu_->addAction(QStringLiteral("Open"));
    open->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    QObject::connect(open, &QAction::triggered, [this] { openFile(); });

    recentMenu_ = menu_->addMenu(QStringLiteral("Open Recent"));
    recent_ = shell::RecentFiles::Load(prefs_);
    rebuildRecentMenu();

    miReopenLast_ = menu_->addAction(QStringLiteral("Reopen Last File"));
    miReopenLast_->setEnabled(!prefs_.String(kKeyLastFile, "").empty());
    QObject::connect(miReopenLast_, &QAction::triggered, [this] { reopenLastFile(); });

    QAction* close = menu_->addAction(QStringLiteral("Close"));
    close->setShortcut(QKeySequence(QStringLiteral("Ctrl+W")));
    QObject::connect(close, &QAction::triggered, [this] { closeFile(); });

    menu_->addSeparator();
    QAction* quitItem = menu_->addAction(QStringLiteral("Quit"));
    quitItem->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    QObject::connect(quitItem, &QAction::triggered, std::move(quit));
    return menu_;
}

void Documents::rebuildRecentMenu()
{
    if (!recentMenu_)
        return;
    recentMenu_->clear();
    for (const std::string& path : recent_.Entries()) {
        QAction* item = recentMenu_->addAction(QString::fromStdString(path));
        QObject::connect(item, &QAction::triggered, [this, path] { openRecent(path); });
    }
    recentMenu_->setEnabled(!recent_.Entries().empty());
}

void Documents::openRecent(const std::string& path)
{
    const QString file = QString::fromStdString(path);
    // Only existence is checked; a file that exists but cannot be read goes on and fails in
    // readAllBytes with an error dialog.
    if (!QFileInfo::exists(file)) {
        recent_.Remove(path);
        recent_.Save(prefs_);
        rebuildRecentMenu();
        dialogs_.showInformation("Open Recent", shell::missingFilesMessage({path}));
        return;
    }
    openChosenFile(file);
}

void Documents::openFile()
{
    const FileChoice choice = dialogs_.chooseFileToOpen(kScoreExtensions);
    switch (choice.outcome) {
    case FileChoice::Outcome::Failed:
        dialogs_.showError(choice.error);
        return;
    case FileChoice::Outcome::Cancelled:
        return;
    case FileChoice::Outcome::Chosen:
        openChosenFile(choice.path);
        return;
    }
}

void Documents::openChosenFile(const QString& path)
{
    const std::string uri = fileUriText(path);
    QFile file(path);
    loadDocument(file, uri);
    // Even a file that failed to load is remembered, so the user can retry it after a fix.
    prefs_.SetString(kKeyLastFile, uri);
    if (miReopenLast_ != nullptr)
        miReopenLast_->setEnabled(true);
}

void Documents::loadAndDisplayTab(QIODevice& stream)
{
    // With no file open the current URI is empty, so the load adds no recent entry, looks up no
    // tempo override and leaves the window title without a file name.
    loadDocument(stream, currentFileURI_);
}

void Documents::loadDocument(QIODevice& stream, const std::string& uri)
{
    core::Result<QByteArray> bytes = readAllBytes(stream);
    if (!bytes) {
        dialogs_.showError(core::wrap("failed to read file", bytes.error()).text());
        return;
    }
    // A failed read returns before this point and cancels nothing. Each successful read, small
    // ones too, takes a new generation: if a large file A starts as 1 and a small file B then
    // loads at once as 2, A's result arrives with 1 ≠ 2 and is dropped.
    const std::uint64_t generation = ++loadGeneration_;
    auto spanOf = [](const QByteArray& b) {
        return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(b.constData()),
                                             static_cast<std::size_t>(b.size()));
    };
    if (bytes->size() <= kSyncParseLimit) {
        finishLoad(parse_(spanOf(*bytes)), uri);
        return;
    }
    // Assigning to a std::thread that is still joinable calls std::terminate, so the previous
    // worker is waited for first; this blocks the UI until its parse ends, and its queued result
    // then fails the generation check.
    if (loader_.joinable())
        loader_.join();
    setBusy(true);
    const QString name = QUrl(QString::fromStdString(uri)).fileName();
    window_.statusBar()->showMessage(QStringLiteral("Opening %1…").arg(name));
    // The worker gets its own copies of the parser, the runner, the bytes and the URI, and reads
    // no member itself; loadGeneration_ is read only in the callback run on the UI thread.
    loader_ = std::thread([this, parse = parse_, data = std::move(*bytes), uri, generation,
                           alive = std::weak_ptr<char>(alive_), run = runOnUi_, spanOf] {
        auto parsed = std::make_shared<core::Result<song::Song>>(parse(spanOf(data)));
        run([this, alive, generation, uri, parsed] {
            // Dropped when the viewer is gone or a newer open has started since.
            if (alive.expired() || generation != loadGeneration_)
                return;
            finishLoad(std::move(*parsed), uri);
        });
    });
}

void Documents::setBusy(bool busy)
{
    // Repeated calls do nothing, so each setOverrideCursor is matched by one
    // restoreOverrideCursor; the setBusy(false) in finishLoad after a small, synchronous load is
    // such a no-op.
    if (busy == busy_)
        return;
    busy_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void Documents::finishLoad(core::Result<song::Song> parsed, const std::string& uri)
{
    setBusy(false);
    window_.statusBar()->clearMessage();
    if (!parsed) {
        dialogs_.showError(core::wrap("failed to parse GP file", parsed.error()).text());
        return;
    }
    // The URI changes only with the song it names, so that tempo changes made while a failed
    // file's predecessor stays on screen are stored for the file actually shown.
    currentFileURI_ = uri;
    // Only file URIs enter the recent list, stored as local paths; an empty URI is not local and
    // is skipped.
    if (const QUrl url(QString::fromStdString(uri)); url.isLocalFile()) {
        recent_.Add(url.toLocalFile().toStdString());
        recent_.Save(prefs_);
        rebuildRecentMenu();
    }
    setCurrentSong(std::make_shared<const song::Song>(std::move(parsed).value()));
    hooks_.shown();
    // A damaged file shows what could be read; the status area says what is missing.
    window_.statusBar()->showMessage(QString::fromStdString(currentSong_->ReadWarning));

    // An override above 0 stored under this URI wins: with a file tempo of 120 and an override of
    // 90, playback gets 90 and opened(90) runs; with none, SetCustomBPM(0) clears the previous
    // file's value and opened gets the file's effective tempo.
    std::int64_t tempo = song::effectiveTempo(currentSong_->Tempo);
    std::int64_t custom = 0;
    if (!currentFileURI_.empty()) {
        const TempoOverrides overrides = loadTempoOverrides(prefs_);
        if (auto it = overrides.find(currentFileURI_); it != overrides.end() && it->second > 0)
            custom = it->second;
    }
    playback_.SetCustomBPM(custom);
    if (custom > 0)
        tempo = custom;

    hooks_.opened(tempo);
    updateWindowTitle();

    const core::SongInfoPtr info = currentSongInfo();
    bus_.Emit(kFileOpenEvent, fileOpenPayload(*info));
}

void Documents::reopenLastFile()
{
    const std::string stored = prefs_.String(kKeyLastFile, "");
    if (stored.empty()) {
        dialogs_.showInformation("Reopen Last File", "No file has been opened yet.");
        return;
    }
    const QUrl url(QString::fromStdString(stored));
    if (!url.isValid()) {
        dialogs_.showError("could not parse saved file path: " + url.errorString().toStdString());
        return;
    }
    if (url.scheme().isEmpty()) {
        dialogs_.showError("could not parse saved file path: no scheme in \"" + stored + "\"");
        return;
    }
    if (!url.isLocalFile()) {
        dialogs_.showError("could not open last file: unsupported scheme \"" +
                           url.scheme().toStdString() + "\"");
        return;
    }
    QFile file(url.toLocalFile());
    if (!file.open(QIODevice::ReadOnly)) {
        dialogs_.showError("could not open last file: " + file.errorString().toStdString());
        return;
    }
    loadDocument(file, stored);
}

void Documents::setCurrentSong(song::SongPtr song)
{
    currentSong_ = song;
    std::lock_guard lock(publishedSongMu_);
    publishedSong_ = std::move(song);
}

void Documents::closeFile()
{
    // Stopping publishes `playback.stop`; the transport then settles in the no-song state.
    hooks_.closing();
    // The tempo override is cleared before the song goes, and the empty view is rebuilt by shown()
    // only after the close event has been emitted.
    playback_.SetCustomBPM(0);
    setCurrentSong(nullptr);
    currentFileURI_.clear();
    window_.statusBar()->clearMessage();
    updateWindowTitle();
    bus_.Emit(kFileCloseEvent, nullptr);
    hooks_.shown();
}

void Documents::updateWindowTitle()
{
    QString title = QString::fromUtf8(kWindowTitle);
    if (currentSong_ && !currentFileURI_.empty()) {
        const QString name = QUrl(QString::fromStdString(currentFileURI_)).fileName();
        if (!name.isEmpty())
            title += QStringLiteral(" - ") + name;
    }
    window_.setWindowTitle(title);
}

core::SongInfoPtr Documents::currentSongInfo() const
{
    // The published pointer is copied under the lock and used after it is released; the copy keeps
    // the song alive while the summary is built.
    song::SongPtr current;
    {
        std::lock_guard lock(publishedSongMu_);
        current = publishedSong_;
    }
    if (!current)
        return nullptr;
    const song::Song& s = *current;
    const std::int64_t tempo = playback_.EffectiveBPM(&s);
    {
        std::lock_guard lock(songInfoMu_);
        // The cache is reused only for the same song object at the same tempo; a tempo change
        // alone rebuilds it.
        if (songInfo_ && songInfoFor_ == current && songInfo_->Tempo == tempo)
            return songInfo_;
    }
    auto info = std::make_shared<core::SongInfo>();
    info->Title = s.Title;
    info->Artist = s.Artist;
    info->Album = s.Album;
    info->Subtitle = s.Subtitle;
    info->Tempo = tempo;
    info->TimeSignature = s.TimeSignature;
    info->KeySignature = s.KeySignature;
    for (const song::Track& t : s.Tracks) {
        info->TrackNames.push_back(t.Name);
        info->TrackTunings.push_back(t.TuningMIDI);
    }
    std::lock_guard lock(songInfoMu_);
    songInfo_ = std::move(info);
    songInfoFor_ = current;
    return songInfo_;
}

core::Status Documents::openFileForPlugins(const std::string& path)
{
    const QString qpath = QString::fromStdString(path);
    {
        QFile file(qpath);
        // The file is opened once here so that an unreadable path is reported to the plugin at
        // once; it closes at the end of the block.
        if (!file.open(QIODevice::ReadOnly))
            return core::Error("open_file: " + file.errorString().toStdString());
    }
    // Plugins may ask from a timer or a playback handler: the document changes on the UI thread
    // (at once when already there).
    runOnUi_([this, qpath] {
        // A failure in this second open is silent, and read or parse errors go to the error dialog
        // rather than the plugin, so Ok means only that the file could be opened when asked.
        QFile file(qpath);
        if (file.open(QIODevice::ReadOnly))
            loadDocument(file, fileUriText(qpath));
    });
    return core::Status::Ok();
}

} // namespace corvanta::app
