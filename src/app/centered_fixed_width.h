#pragma once

#include <QLayout>
#include <QList>

namespace corvanta::app {

// Lays every item out as one column of a fixed width, centred horizontally and as tall as the
// space given. When the space is narrower than the column, the column takes all of it.
class CenteredFixedWidth final : public QLayout
{
public:
    explicit CenteredFixedWidth(int width, QWidget* parent = nullptr);
    ~CenteredFixedWidth() override;

    int width() const { return width_; }

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    // The column may shrink below its width so that a narrow window still shows it whole.
    QSize minimumSize() const override { return {0, 0}; }
    void setGeometry(const QRect& rect) override;

private:
    int width_;
    QList<QLayoutItem*> items_;
};

} // namespace corvanta::app
