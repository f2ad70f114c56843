#pragma once

#include <QLayout>
#include <QList>

namespace corvanta::plugin_ui {

// Places each child at the left edge, `width` wide (or the container's width when that is
// smaller) and as tall as the child's minimum height (or the container's height when that is
// smaller), centred vertically. Its minimum size is `width` by the largest minimum height of the
// children (0 without children). Plugin sliders sit in one so they keep a usable length in any
// box.
class FixedWidthLayout final : public QLayout
{
public:
    explicit FixedWidthLayout(float width, QWidget* parent = nullptr);
    ~FixedWidthLayout() override;

    float width() const { return width_; }

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    float width_;
    QList<QLayoutItem*> items_;
};

} // namespace corvanta::plugin_ui
