#pragma once

#include <QLayout>
#include <QList>

namespace corvanta::app {

// Lays pages out side by side, each `pageW` wide and as tall as the space given, with `gapW`
// between neighbours.
class HPageLayout final : public QLayout
{
public:
    HPageLayout(int pageW, int gapW, QWidget* parent = nullptr);
    ~HPageLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    int pageW_;
    int gapW_;
    QList<QLayoutItem*> items_;
};

} // namespace corvanta::app
