/*
 * Returns a callable that hands each piece of work to Qt's invokeMethod on `app`.
 */
#include "app/ui_thread_qt.h"

#include <QMetaObject>

namespace corvanta::app {

core::RunOnUiThread qtRunOnUiThread(QObject* app)
{
    return [app](std::function<void()> work) {
        QMetaObject::invokeMethod(app, std::move(work), Qt::AutoConnection);
    };
}

} // namespace corvanta::app
