/*
 * A QLayout that owns its items in items_ and sets each one to a fixed width. It reports that
 * width and the tallest child's minimum height as both its size hint and its minimum size.
 */
#include "plugin_ui/fixed_width_layout.h"

#include <algorithm>
#include <cmath>

namespace corvanta::plugin_ui {

FixedWidthLayout::FixedWidthLayout(float width, QWidget* parent) : QLayout(parent), width_(width)
{
    setContentsMargins(0, 0, 0, 0);
}

FixedWidthLayout::~FixedWidthLayout()
{
    // Items are owned here, so each is taken out and deleted. Deleting a widget item leaves the
    // widget itself to its Qt parent.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FixedWidthLayout::addItem(QLayoutItem* item)
{
    items_.append(item);
}

int FixedWidthLayout::count() const
{
    return static_cast<int>(items_.size());
}

QLayoutItem* FixedWidthLayout::itemAt(int index) const
{
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* FixedWidthLayout::takeAt(int index)
{
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

QSize FixedWidthLayout::sizeHint() const
{
    return minimumSize();
}

QSize FixedWidthLayout::minimumSize() const
{
    int height = 0;
    for (const QLayoutItem* item : items_)
        height = std::max(height, item->minimumSize().height());
    return {static_cast<int>(std::ceil(width_)), height};
}

void FixedWidthLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    // Example: width_ 120.4 rounds up to 121 pixels, but in a 90-pixel-wide rect every child gets
    // 90.
    const int w = std::min(static_cast<int>(std::ceil(width_)), rect.width());
    for (QLayoutItem* item : items_) {
        const int h = std::min(item->minimumSize().height(), rect.height());
        // Example: a child with a minimum height of 20 in a 30-high rect is placed 5 pixels down.
        // A child taller than the rect is cut to the rect's height.
        item->setGeometry(QRect(rect.x(), rect.y() + (rect.height() - h) / 2, w, h));
    }
}

} // namespace corvanta::plugin_ui
