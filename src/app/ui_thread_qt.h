#pragma once

#include "core/ui_thread.h"

#include <QObject>

namespace corvanta::app {

// The run-on-UI-thread helper over Qt: invokes the work through `app` (the application object)
// with an automatic connection, which calls it at once on the UI thread and otherwise posts it
// to the UI thread's event queue without waiting.
core::RunOnUiThread qtRunOnUiThread(QObject* app);

} // namespace corvanta::app
