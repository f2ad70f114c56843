#include "app/tab_viewer.h"

#include "app/app_info.h"

#include <QIcon>

namespace corvanta::app {

void registerAppMetadata()
{
    QCoreApplication::setOrganizationName(kConfigFolder);
    QCoreApplication::setOrganizationDomain("corvanta.io");
    QCoreApplication::setApplicationName(kAppId);
    QCoreApplication::setApplicationVersion(kVersion);
    QGuiApplication::setApplicationDisplayName(kAppDisplayName);
    QGuiApplication::setDesktopFileName(kAppId);
}

std::unique_ptr<TabViewer> NewTabViewer(int& argc, char** argv)
{
    registerAppMetadata();
    std::unique_ptr<TabViewer> tv(new TabViewer());
    tv->app_ = std::make_unique<QApplication>(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/corvanta/Icon-512.png")));

    tv->window_ = std::make_unique<MainWindow>();
    tv->window_->setWindowTitle(kWindowTitle);
    tv->window_->resize(1200, 900);

    tv->bus_ = std::make_unique<core::EventBus>();

    tv->pageContainer_ = new QStackedWidget(tv->window_.get());
    tv->window_->setCentralWidget(tv->pageContainer_);
    return tv;
}

TabViewer::~TabViewer()
{
    // Widgets go before the application object.
    window_.reset();
}

void TabViewer::closeSequence()
{
    QApplication::quit();
}

int TabViewer::Run()
{
    window_->setCloseHandler([this] { closeSequence(); });
    window_->show();
    return QApplication::exec();
}

} // namespace corvanta::app
