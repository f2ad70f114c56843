#pragma once

#include <QColor>
#include <QPalette>

class QApplication;

namespace corvanta::app {

// The program's look: Qt's Fusion style with a standard palette in the variant the user chose,
// whatever the desktop's own colour scheme is.
struct AppTheme
{
    enum class Variant { Light, Dark };
    Variant variant = Variant::Light;

    QPalette palette() const;
    // Installs the Fusion style (once) and this theme's palette in `app`.
    void install(QApplication& app) const;
};

// Behind the pages, filling the rest of the window.
QColor pageAreaColor(bool dark);
// The pages themselves, under the staves.
QColor pageColor(bool dark);

} // namespace corvanta::app
