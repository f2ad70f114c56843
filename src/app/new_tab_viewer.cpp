#include "app/app_info.h"
#include "app/program_objects.h"
#include "app/tab_viewer.h"
#include "app/ui_thread_qt.h"
#include "song/gp_file.h"

#include <QIcon>

namespace corvanta::app {

void registerAppMetadata()
{
    QCoreApplication::setOrganizationName(kConfigFolder);
    QCoreApplication::setOrganizationDomain("corvanta.io");
    QCoreApplication::setApplicationName(kAppId);
    QCoreApplication::setApplicationVersion(kVersion);
    QGuiApplication::setDesktopFileName(kAppId);
}

std::unique_ptr<TabViewer> NewTabViewer(int& argc, char** argv)
{
    registerAppMetadata();
    auto objects = std::make_unique<ProgramObjects>();
    objects->app = std::make_unique<QApplication>(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/corvanta/Icon-512.png")));

    objects->prefs = std::make_unique<QSettingsPreferences>(QString::fromUtf8(kConfigFolder),
                                                            QString::fromUtf8(kAppId));
    const AppSettings settings = LoadSettings(*objects->prefs);
    objects->bus = std::make_unique<core::EventBus>();
    objects->playback = std::make_unique<playback::Playback>(*objects->bus);
    objects->dialogs = std::make_unique<QtDialogs>(nullptr);

    TabViewerParts parts{
        *objects->app,
        *objects->prefs,
        *objects->dialogs,
        *objects->bus,
        *objects->playback,
        qtRunOnUiThread(objects->app.get()),
        [](std::span<const std::uint8_t> bytes) { return song::parseGPFile(bytes); },
        {}};
    auto tv = std::make_unique<TabViewer>(std::move(parts), settings);
    objects->dialogs->setParent(tv->window());
    tv->adoptProgramObjects(std::move(objects));
    return tv;
}

} // namespace corvanta::app
