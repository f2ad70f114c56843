/*
 * Applies the program's theme: Qt's Fusion style with either a hand-built dark palette or Fusion's
 * standard light one, plus two fixed colours for the page view. palette() chooses by variant.
 * install() switches the application to Fusion only when it is not already Fusion and then sets
 * the palette, so calling it again after a variant change only swaps the colours.
 */
#include "app/app_theme.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace corvanta::app {

namespace {

// Disabled window text, text and button text share the placeholder grey, and the Light, Midlight,
// Mid and Dark shades are all derived from the window grey.
QPalette darkPalette()
{
    const QColor window(53, 53, 53);
    const QColor base(35, 35, 35);
    const QColor text(230, 230, 230);
    const QColor disabledText(127, 127, 127);
    const QColor accent(42, 130, 218);

    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabledText);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Light, window.lighter(150));
    p.setColor(QPalette::Midlight, window.lighter(125));
    p.setColor(QPalette::Mid, window.darker(120));
    p.setColor(QPalette::Dark, window.darker(150));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Link, accent);
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    // Disabled selections get a dim grey instead of the accent blue.
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(80, 80, 80));
    return p;
}

QStyle* fusionStyle()
{
    // Each call creates a new style object that the caller owns.
    return QStyleFactory::create(QStringLiteral("Fusion"));
}

} // namespace

QPalette AppTheme::palette() const
{
    if (variant == Variant::Dark)
        return darkPalette();
    // Fusion's own palette is its light variant and does not follow the desktop.
    QStyle* style = fusionStyle();
    // A temporary Fusion style supplies the palette and is deleted at once; the palette is
    // returned by value, so it outlives the style.
    QPalette p = style->standardPalette();
    delete style;
    return p;
}

void AppTheme::install(QApplication& app) const
{
    // The style name is compared without regard to case; setStyle hands ownership of the new style
    // to the application.
    if (app.style()->name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) != 0)
        app.setStyle(fusionStyle());
    app.setPalette(palette());
}

// Both colours are opaque: in dark mode the page is a little lighter than the area around it, in
// light mode it is white on grey.
QColor pageAreaColor(bool dark)
{
    return dark ? QColor(33, 33, 33, 255) : QColor(180, 180, 180, 255);
}

QColor pageColor(bool dark)
{
    return dark ? QColor(50, 50, 54, 255) : QColor(255, 255, 255, 255);
}

} // namespace corvanta::app
