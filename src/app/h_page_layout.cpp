/*
 * Places page items in one row at a fixed step of page width plus gap, deletes the items it holds
 * when destroyed, and reports the row's full width as its minimum.
 */
#include "app/h_page_layout.h"

namespace corvanta::app {

HPageLayout::HPageLayout(int pageW, int gapW, QWidget* parent)
    : QLayout(parent), pageW_(pageW), gapW_(gapW)
{
    setContentsMargins(0, 0, 0, 0);
}

HPageLayout::~HPageLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void HPageLayout::addItem(QLayoutItem* item)
{
    items_.append(item);
}

QLayoutItem* HPageLayout::itemAt(int index) const
{
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* HPageLayout::takeAt(int index)
{
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

QSize HPageLayout::minimumSize() const
{
    const int n = static_cast<int>(items_.size());
    if (n == 0)
        return {0, 0};
    // Three 600-wide pages with a gap of 20 need 3 × 600 + 2 × 20 = 1840; no minimum height is
    // asked for.
    return {n * pageW_ + (n - 1) * gapW_, 0};
}

void HPageLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    // Pages keep their width even when rect is narrower; page k starts at x + k × (pageW + gapW).
    for (int k = 0; k < items_.size(); ++k)
        items_[k]->setGeometry(
            QRect(rect.x() + k * (pageW_ + gapW_), rect.y(), pageW_, rect.height()));
}

} // namespace corvanta::app
