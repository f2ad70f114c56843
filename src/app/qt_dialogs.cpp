/*
 * Implements the Dialogs operations with Qt's stock modal dialogs, each parented to `parent_` so
 * it blocks that window while it is open. The three pickers turn a cancelled dialog, which Qt
 * reports as an empty path, into a default-constructed FileChoice, and a picked path into
 * Outcome::Chosen with an empty error. `confirm` and `chooseAction` build a QDialog on the stack,
 * run it with exec() and report which button closed it.
 */
#include "app/about_dialog.h"
#include "app/dialogs.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace corvanta::app {

void QtDialogs::showError(const std::string& message)
{
    QMessageBox::critical(parent_, QStringLiteral("Error"), QString::fromStdString(message));
}

void QtDialogs::showInformation(const std::string& title, const std::string& message)
{
    QMessageBox::information(parent_, QString::fromStdString(title),
                             QString::fromStdString(message));
}

FileChoice QtDialogs::chooseFileToOpen(const QStringList& extensions)
{
    QStringList patterns;
    // Each extension becomes a glob, and the globs are joined by spaces: {".sf2", ".sf3"} gives
    // "*.sf2 *.sf3" inside the filter's parentheses.
    for (const auto& ext : extensions)
        patterns << QStringLiteral("*") + ext;
    const QString filter = QStringLiteral("Guitar Pro files (%1)").arg(patterns.join(u' '));
    const QString path =
        QFileDialog::getOpenFileName(parent_, QStringLiteral("Open"), QString(), filter);
    // Cancelling gives an empty path; callers such as the SoundFont menu treat anything but
    // Outcome::Chosen as nothing chosen.
    if (path.isEmpty())
        return {};
    return {FileChoice::Outcome::Chosen, path, {}};
}

void QtDialogs::showAbout(const std::vector<ThirdPartyNotice>& notices)
{
    QDialog* dialog = buildAboutDialog(parent_, notices);
    // The dialog is heap-allocated under `parent_`, so without this flag every About shown would
    // stay alive until the parent goes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->exec();
}

FileChoice QtDialogs::chooseZipFile()
{
    const QString path =
        QFileDialog::getOpenFileName(parent_, QStringLiteral("Install Plugin"), QString(),
                                     QStringLiteral("ZIP archives (*.zip)"));
    if (path.isEmpty())
        return {};
    return {FileChoice::Outcome::Chosen, path, {}};
}

FileChoice QtDialogs::chooseFolder()
{
    const QString path =
        QFileDialog::getExistingDirectory(parent_, QStringLiteral("Install Plugin"));
    if (path.isEmpty())
        return {};
    return {FileChoice::Outcome::Chosen, path, {}};
}

bool QtDialogs::confirm(const std::string& title, QWidget* content, const std::string& confirmText,
                        const std::string& dismissText)
{
    // Widgets created with `&dialog` as parent, and `content` once the layout adopts it, are
    // destroyed with this stack object on return, so the caller must not delete `content`
    // afterwards.
    QDialog dialog(parent_);
    dialog.setWindowTitle(QString::fromStdString(title));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(content);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QString::fromStdString(confirmText), QDialogButtonBox::AcceptRole);
    buttons->addButton(QString::fromStdString(dismissText), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // Only the confirm button accepts; the dismiss button and closing the window both reject and
    // give false.
    return dialog.exec() == QDialog::Accepted;
}

int QtDialogs::chooseAction(const std::string& title, const std::string& label,
                            const std::vector<std::string>& choices, const std::string& dismissText)
{
    QDialog dialog(parent_);
    dialog.setWindowTitle(QString::fromStdString(title));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QString::fromStdString(label), &dialog));
    // Stays -1 when the dialog is dismissed or closed without a choice. Capturing it by reference
    // holds because exec() blocks until the dialog closes.
    int chosen = -1;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        auto* button = new QPushButton(QString::fromStdString(choices[i]), &dialog);
        // `i` is captured by value so that each button reports its own index: the third choice
        // sets 2.
        QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, &chosen, i] {
            chosen = static_cast<int>(i);
            dialog.accept();
        });
        layout->addWidget(button);
    }
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QString::fromStdString(dismissText), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.exec();
    return chosen;
}

bool QtDialogs::showFolder(const std::string& path)
{
    // Converts the path to a file URL and returns whether the desktop could open it.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

} // namespace corvanta::app
