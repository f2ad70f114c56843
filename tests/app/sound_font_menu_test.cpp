#include "app/shell_fixture.h"
#include "audio/band_sound.h"
#include "audio/builtin_soundfont.h"
#include "audio/capture_output.h"

#include <QAction>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QStatusBar>

#include <algorithm>
#include <cmath>
#include <thread>

using namespace corvanta::app;
using namespace corvanta::app::testing;
namespace audio = corvanta::audio;

namespace {

class SoundFontMenuTest : public ShellTest
{
protected:
    SoundFontMenuTest()
    {
        auto out = std::make_unique<audio::CaptureOutput>();
        capture = out.get();
        sound = std::make_unique<audio::AudioPlayer>(std::move(out));
        const auto piano = audio::builtinSoundFont();
        pianoPath = writeFile("piano.sf2", std::string(piano.begin(), piano.end()));
        badPath = writeFile("broken.sf2", "RIFF but nothing a synthesiser could use");
    }

    SoundFontMenu& menu() { return viewer().soundFontMenu(); }

    // Every value the status bar's progress bar takes while the next load runs.
    void watchProgress()
    {
        QObject::connect(menu().progressBar(), &QProgressBar::valueChanged,
                         [this](int v) { progress.push_back(v); });
    }

    // Runs the UI thread until the load has ended and its outcome is shown (a General MIDI
    // SoundFont takes seconds).
    bool waitLoaded()
    {
        QElapsedTimer t;
        t.start();
        while (menu().loading()) {
            if (t.elapsed() > 60000)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }

    QString statusText() { return viewer().window()->statusBar()->currentMessage(); }

    void answer(const QString& path)
    {
        dialogs.answers.push_back({FileChoice::Outcome::Chosen, path, {}});
    }

    audio::CaptureOutput* capture = nullptr; // owned by `sound`
    QString pianoPath;
    QString badPath;
    std::vector<int> progress;
};

} // namespace

// Playback > Choose SoundFont… offers SF2 and SF3 files, loads the one chosen off the UI
// thread with the progress bar climbing to 100 % and then hidden, and keeps it as the setting.
TEST_F(SoundFontMenuTest, ChosenSoundFontLoadsWithProgressAndIsRemembered)
{
    QMenu* playbackMenu = viewer().practiceBar().menu();
    ASSERT_NE(playbackMenu, nullptr);
    QStringList entries;
    for (QAction* a : playbackMenu->actions())
        entries << a->text();
    EXPECT_TRUE(entries.contains(QStringLiteral("Choose SoundFont…")));
    EXPECT_TRUE(entries.contains(QStringLiteral("Use Default SoundFont")));

    watchProgress();
    answer(pianoPath);
    menu().chooseAction()->trigger();
    EXPECT_EQ(dialogs.offeredExtensions, (QStringList{".sf2", ".sf3"}));
    EXPECT_TRUE(menu().loading());
    EXPECT_FALSE(menu().chooseAction()->isEnabled()) << "one load at a time";
    ASSERT_TRUE(waitLoaded());

    EXPECT_EQ(prefs.String(kKeySoundFont, ""), pianoPath.toStdString());
    EXPECT_EQ(statusText(), QStringLiteral("Instruments: piano.sf2"));
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_TRUE(menu().chooseAction()->isEnabled());
    // A real percentage: it climbs through values between the ends and reaches 100.
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_TRUE(
        std::any_of(progress.begin(), progress.end(), [](int v) { return v > 0 && v < 100; }));
    EXPECT_EQ(progress.back(), 100);
    EXPECT_FALSE(menu().progressBar()->isVisible());

    // A cancelled dialog changes nothing.
    menu().choose();
    EXPECT_FALSE(menu().loading());
    EXPECT_EQ(prefs.String(kKeySoundFont, ""), pianoPath.toStdString());
}

// A file that is not a usable SoundFont is reported, the setting keeps the SoundFont that
// plays, and so does the engine.
TEST_F(SoundFontMenuTest, UnusableFileIsReportedAndTheSoundStays)
{
    struct Case
    {
        const char* name;
        QString path;
        const char* cause;
    };
    const std::vector<Case> cases = {
        {"not a SoundFont", badPath, "not a SoundFont 2 file"},
        {"gone from the disk", pianoPath + ".missing", "No such file or directory"},
    };
    answer(pianoPath);
    menu().choose();
    ASSERT_TRUE(waitLoaded());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.errors.clear();
        const QString& path = c.path;
        answer(path);
        menu().choose();
        ASSERT_TRUE(waitLoaded());
        ASSERT_EQ(dialogs.errors.size(), 1u);
        const std::string& error = dialogs.errors[0];
        EXPECT_NE(
            error.find("Cannot use the SoundFont " + QFileInfo(path).fileName().toStdString()),
            std::string::npos)
            << error;
        EXPECT_NE(error.find(c.cause), std::string::npos) << error;
        EXPECT_EQ(prefs.String(kKeySoundFont, ""), pianoPath.toStdString());
        EXPECT_FALSE(menu().progressBar()->isVisible());
    }
    // The engine still has a SoundFont: a note sounds.
    sound->PlayNote(60, 0.8, 200);
    float loudest = 0.0f;
    for (int i = 0; i < 400 && loudest == 0.0f; ++i) {
        capture->Pull(512);
        for (float v : capture->captured())
            loudest = std::max(loudest, std::fabs(v));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_GT(loudest, 0.0f);
}

// Use Default SoundFont forgets the setting and goes back to the system's General MIDI
// SoundFont, or to the built-in piano where there is none.
TEST_F(SoundFontMenuTest, DefaultRestoresTheSystemSoundFont)
{
    prefs.SetString(kKeySoundFont, pianoPath.toStdString());
    watchProgress();
    menu().loadAtStart(pianoPath.toStdString());
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(statusText(), QStringLiteral("Instruments: piano.sf2"));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100) << "the start-up load shows the same progress";

    menu().defaultAction()->trigger();
    EXPECT_EQ(prefs.String(kKeySoundFont, "unset"), "");
    ASSERT_TRUE(waitLoaded());
    const bool systemFont =
        QFileInfo::exists(QString::fromUtf8(audio::kSystemGeneralMidiSoundFont));
    EXPECT_EQ(
        statusText(),
        systemFont
            ? QStringLiteral("Instruments: %1")
                  .arg(QFileInfo(QString::fromUtf8(audio::kSystemGeneralMidiSoundFont)).fileName())
            : QStringLiteral("No General MIDI SoundFont: the built-in piano plays"));
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_FALSE(menu().progressBar()->isVisible());
}
