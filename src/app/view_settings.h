#pragma once

#include "app/preferences.h"
#include "app/settings.h"

#include <QApplication>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class QAction;
class QMenu;
class QWidget;

namespace corvanta::app {

// How the score is shown: view mode, header, page width and theme, as the View menu sets them.
// Every change is stored at once and followed by `changed` (which rebuilds the page view).
class ViewSettings
{
public:
    ViewSettings(QApplication& app, Preferences& prefs, const AppSettings& settings,
                 std::function<void()> changed);
    ViewSettings(const ViewSettings&) = delete;
    ViewSettings& operator=(const ViewSettings&) = delete;

    // Builds the View menu, owned by `parent`.
    QMenu* buildMenu(QWidget* parent);
    // The area behind the pages, whose colour follows the theme.
    void setPageArea(QWidget* area);

    void setViewMode(const std::string& mode);
    void toggleShowHeader();
    void setPageWidth(std::int64_t width);
    void toggleDarkMode();
    // Installs the light or dark theme on the application and colours the page area.
    void applyTheme();

    const std::string& viewMode() const { return viewMode_; }
    bool multipage() const { return viewMode_ == kViewMultipage; }
    bool showHeader() const { return showHeader_; }
    bool darkMode() const { return darkMode_; }
    std::int64_t pageWidth() const { return pageWidth_; }
    QMenu* menu() const { return menu_; }
    QAction* darkModeAction() const { return miDarkMode_; }

private:
    void updateChecks();

    QApplication& app_;
    Preferences& prefs_;
    std::function<void()> changed_;
    std::string viewMode_;
    bool showHeader_ = true;
    bool darkMode_ = false;
    std::int64_t pageWidth_ = 800;

    QWidget* pageArea_ = nullptr;
    QMenu* menu_ = nullptr;
    QAction* miSinglePage_ = nullptr;
    QAction* miMultipage_ = nullptr;
    QAction* miShowHeader_ = nullptr;
    std::array<QAction*, 3> miPageWidths_{};
    QAction* miDarkMode_ = nullptr;
};

} // namespace corvanta::app
