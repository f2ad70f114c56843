/*
 * A QLayout that places every one of its items on the same centred rectangle, at most width_
 * pixels wide and as tall as the area it is given. It owns the items added to it and deletes them
 * when destroyed.
 */
#include "app/centered_fixed_width.h"

#include <algorithm>

namespace corvanta::app {

CenteredFixedWidth::CenteredFixedWidth(int width, QWidget* parent) : QLayout(parent), width_(width)
{
    setContentsMargins(0, 0, 0, 0);
}

CenteredFixedWidth::~CenteredFixedWidth()
{
    // takeAt(0) returns null once the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void CenteredFixedWidth::addItem(QLayoutItem* item)
{
    items_.append(item);
}

QLayoutItem* CenteredFixedWidth::itemAt(int index) const
{
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* CenteredFixedWidth::takeAt(int index)
{
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

QSize CenteredFixedWidth::sizeHint() const
{
    // Tall enough for its items, so that a row of controls gives the column its height.
    int height = 0;
    for (const QLayoutItem* item : items_)
        height = std::max(height, item->sizeHint().height());
    // The width is width_ whatever the items ask for; the height is the tallest item's hint, or 0
    // with no items.
    return {width_, height};
}

void CenteredFixedWidth::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const int used = std::min(width_, rect.width());
    // For example, width_ 300 in a 500-wide rect at x 10 gives used 300 and x 110; a 200-wide rect
    // gives used 200 and no offset.
    const int x = rect.x() + (rect.width() - used) / 2;
    for (QLayoutItem* item : items_)
        item->setGeometry(QRect(x, rect.y(), used, rect.height()));
}

} // namespace corvanta::app
