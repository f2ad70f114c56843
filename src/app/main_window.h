#pragma once

#include <QMainWindow>

#include <functional>

namespace corvanta::app {

// The main window. Closing it runs the program's close sequence instead of the default close.
class MainWindow : public QMainWindow
{
public:
    MainWindow() = default;

    void setCloseHandler(std::function<void()> handler) { closeHandler_ = std::move(handler); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<void()> closeHandler_;
};

} // namespace corvanta::app
