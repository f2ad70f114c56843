#include "app/main_window.h"

#include <QCloseEvent>

namespace corvanta::app {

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

} // namespace corvanta::app
