#include "app/main_window.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QResizeEvent>
#include <QUrl>

namespace corvanta::app {

namespace {

// The first local file among the dropped URLs; empty when there is none.
QString droppedLocalFile(const QMimeData* mime)
{
    if (!mime || !mime->hasUrls())
        return {};
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile())
            return url.toLocalFile();
    }
    return {};
}

} // namespace

MainWindow::MainWindow()
{
    setAcceptDrops(true);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!closeHandler_) {
        QMainWindow::closeEvent(event);
        return;
    }
    // The handler decides how the program ends; the window itself stays until then.
    event->ignore();
    closeHandler_();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (dropHandler_ && !droppedLocalFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const QString path = droppedLocalFile(event->mimeData());
    if (!dropHandler_ || path.isEmpty())
        return;
    event->acceptProposedAction();
    dropHandler_(path);
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (resizeHandler_)
        resizeHandler_();
}

} // namespace corvanta::app
