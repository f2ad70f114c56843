/*
 * Builds the View menu of checkable actions and keeps those actions, the stored preferences and
 * the theme in step with four view settings copied from AppSettings at construction. Each setter
 * changes its field, refreshes every check mark, writes one preference key and then calls the
 * change callback. Dark mode also reinstalls the theme first. updateChecks does nothing until the
 * menu exists, so settings may change before buildMenu runs.
 */
#include "app/view_settings.h"

#include "app/app_theme.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace corvanta::app {

namespace {

// Index i of kPageWidths, kPageWidthLabels and miPageWidths_ describes the same choice, so the
// three must keep the same length and order.
constexpr std::array<std::int64_t, 3> kPageWidths{800, 1000, 1200};
constexpr const char* kPageWidthLabels[] = {"Page Width: Narrow (800)", "Page Width: Medium (1000)",
                                            "Page Width: Wide (1200)"};

QAction* checkItem(QMenu* menu, const QString& text)
{
    QAction* a = menu->addAction(text);
    a->setCheckable(true);
    return a;
}

} // namespace

ViewSettings::ViewSettings(QApplication& app, Preferences& prefs, const AppSettings& settings,
                           std::function<void()> changed)
    : app_(app), prefs_(prefs), changed_(std::move(changed)), viewMode_(settings.ViewMode),
      showHeader_(settings.ShowHeader), darkMode_(settings.DarkMode), pageWidth_(settings.PageWidth)
{
}

QMenu* ViewSettings::buildMenu(QWidget* parent)
{
    menu_ = new QMenu(QStringLiteral("View"), parent);
    // The two modes are separate check actions, not an exclusive group; updateChecks keeps at most
    // one of them checked.
    miSinglePage_ = checkItem(menu_, QStringLiteral("Single Page"));
    QObject::connect(miSinglePage_, &QAction::triggered,
                     [this] { setViewMode(std::string(kViewSinglePage)); });
    miMultipage_ = checkItem(menu_, QStringLiteral("Multipage"));
    QObject::connect(miMultipage_, &QAction::triggered,
                     [this] { setViewMode(std::string(kViewMultipage)); });
    menu_->addSeparator();
    miShowHeader_ = checkItem(menu_, QStringLiteral("Show Header"));
    QObject::connect(miShowHeader_, &QAction::triggered, [this] { toggleShowHeader(); });
    menu_->addSeparator();
    for (std::size_t i = 0; i < kPageWidths.size(); ++i) {
        miPageWidths_[i] = checkItem(menu_, QString::fromUtf8(kPageWidthLabels[i]));
        // Copied by value, so each action's slot keeps its own width.
        const std::int64_t width = kPageWidths[i];
        QObject::connect(miPageWidths_[i], &QAction::triggered,
                         [this, width] { setPageWidth(width); });
    }
    menu_->addSeparator();
    miDarkMode_ = checkItem(menu_, QStringLiteral("Dark Mode"));
    QObject::connect(miDarkMode_, &QAction::triggered, [this] { toggleDarkMode(); });
    // Shows the settings read at construction, since before this point no actions exist to check.
    updateChecks();
    return menu_;
}

void ViewSettings::setPageArea(QWidget* area)
{
    pageArea_ = area;
    applyTheme();
}

void ViewSettings::updateChecks()
{
    if (menu_ == nullptr)
        return;
    miSinglePage_->setChecked(viewMode_ == kViewSinglePage);
    miMultipage_->setChecked(viewMode_ == kViewMultipage);
    miShowHeader_->setChecked(showHeader_);
    for (std::size_t i = 0; i < kPageWidths.size(); ++i)
        miPageWidths_[i]->setChecked(pageWidth_ == kPageWidths[i]);
    miDarkMode_->setChecked(darkMode_);
}

void ViewSettings::setViewMode(const std::string& mode)
{
    viewMode_ = mode;
    updateChecks();
    // The mode is stored as given; a value other than the two known modes checks neither item.
    prefs_.SetString(kKeyViewMode, mode);
    changed_();
}

void ViewSettings::toggleShowHeader()
{
    showHeader_ = !showHeader_;
    updateChecks();
    prefs_.SetBool(kKeyShowHeader, showHeader_);
    changed_();
}

void ViewSettings::setPageWidth(std::int64_t width)
{
    pageWidth_ = width;
    updateChecks();
    prefs_.SetInt(kKeyPageWidth, width);
    changed_();
}

void ViewSettings::toggleDarkMode()
{
    darkMode_ = !darkMode_;
    updateChecks();
    prefs_.SetBool(kKeyDarkMode, darkMode_);
    applyTheme();
    // The staves take their colours when they are built.
    changed_();
}

void ViewSettings::applyTheme()
{
    // Installed on the application on every call, even before a page area is set, so menus and
    // dialogs follow the theme.
    AppTheme{darkMode_ ? AppTheme::Variant::Dark : AppTheme::Variant::Light}.install(app_);
    if (pageArea_ == nullptr)
        return;
    // Only the background role is set here; every other role follows the application palette.
    QPalette p;
    p.setColor(QPalette::Window, pageAreaColor(darkMode_));
    pageArea_->setPalette(p);
    // Schedules a repaint so the new background shows without waiting for another change.
    pageArea_->update();
}

} // namespace corvanta::app
