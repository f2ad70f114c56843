#include "app/about_dialog.h"
#include "app/dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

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
    for (const auto& ext : extensions)
        patterns << QStringLiteral("*") + ext;
    const QString filter = QStringLiteral("Guitar Pro files (%1)").arg(patterns.join(u' '));
    const QString path =
        QFileDialog::getOpenFileName(parent_, QStringLiteral("Open"), QString(), filter);
    if (path.isEmpty())
        return {};
    return {FileChoice::Outcome::Chosen, path, {}};
}

void QtDialogs::showAbout(const std::vector<ThirdPartyNotice>& notices)
{
    QDialog* dialog = buildAboutDialog(parent_, notices);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->exec();
}

} // namespace corvanta::app
