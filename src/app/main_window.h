#pragma once

#include <QMainWindow>

#include <functional>

namespace corvanta::app {

// The main window. Closing it runs the program's close sequence instead of the default close;
// a local file dropped on it is handed to the drop handler; the resize handler hears of every
// change of size.
class MainWindow : public QMainWindow
{
public:
    MainWindow();

    void setCloseHandler(std::function<void()> handler) { closeHandler_ = std::move(handler); }
    void setDropHandler(std::function<void(const QString& path)> handler)
    {
        dropHandler_ = std::move(handler);
    }
    void setResizeHandler(std::function<void()> handler) { resizeHandler_ = std::move(handler); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::function<void()> closeHandler_;
    std::function<void(const QString&)> dropHandler_;
    std::function<void()> resizeHandler_;
};

} // namespace corvanta::app
