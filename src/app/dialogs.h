#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

class QWidget;

namespace corvanta::app {

// What the file-open dialog ended with: a chosen file, a cancel, or an error.
struct FileChoice
{
    enum class Outcome { Chosen, Cancelled, Failed };
    Outcome outcome = Outcome::Cancelled;
    QString path;      // absolute local path when chosen
    std::string error; // the dialog's error text when it failed
};

// A licence or acknowledgement text shown in the About dialog.
struct ThirdPartyNotice
{
    std::string title;
    std::string text;
};

// The modal dialogs the shell shows over the main window. The program uses Qt's dialogs; tests
// use a recorder and script the answers.
class Dialogs
{
public:
    virtual ~Dialogs() = default;

    virtual void showError(const std::string& message) = 0;
    virtual void showInformation(const std::string& title, const std::string& message) = 0;
    // `extensions` are the accepted name endings with their dot (".gp5").
    virtual FileChoice chooseFileToOpen(const QStringList& extensions) = 0;
    virtual void showAbout(const std::vector<ThirdPartyNotice>& notices) = 0;
    // A ZIP archive to install a plugin from.
    virtual FileChoice chooseZipFile() = 0;
    // A folder to install a plugin from.
    virtual FileChoice chooseFolder() = 0;
    // A modal dialog showing `content` (which it takes over) with a confirm and a dismiss
    // button; true when confirmed.
    virtual bool confirm(const std::string& title, QWidget* content, const std::string& confirmText,
                         const std::string& dismissText) = 0;
    // A modal dialog with `label` above one button per choice and a dismiss button; the index
    // of the chosen button, or -1 when dismissed.
    virtual int chooseAction(const std::string& title, const std::string& label,
                             const std::vector<std::string>& choices,
                             const std::string& dismissText) = 0;
    // Shows a folder in the desktop's file manager, without waiting for it.
    virtual bool showFolder(const std::string& path) = 0;
};

// Qt's own modal dialogs over `parent`.
class QtDialogs final : public Dialogs
{
public:
    explicit QtDialogs(QWidget* parent) : parent_(parent) {}

    void setParent(QWidget* parent) { parent_ = parent; }

    void showError(const std::string& message) override;
    void showInformation(const std::string& title, const std::string& message) override;
    FileChoice chooseFileToOpen(const QStringList& extensions) override;
    void showAbout(const std::vector<ThirdPartyNotice>& notices) override;
    FileChoice chooseZipFile() override;
    FileChoice chooseFolder() override;
    bool confirm(const std::string& title, QWidget* content, const std::string& confirmText,
                 const std::string& dismissText) override;
    int chooseAction(const std::string& title, const std::string& label,
                     const std::vector<std::string>& choices,
                     const std::string& dismissText) override;
    bool showFolder(const std::string& path) override;

private:
    QWidget* parent_;
};

} // namespace corvanta::app
