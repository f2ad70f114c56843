/*
 * Assembles the modal About dialog in code: a bold name-and-version heading over a horizontal
 * rule, a read-only box of fixed terms, an optional box of third-party notices, and a Close
 * button. Every widget is created with the dialog or one of its children as parent, so deleting
 * the returned dialog removes them all, and the caller owns that dialog. Object names are set on
 * the title, terms box, notices box and button, so each can be looked up by name.
 */
#include "app/about_dialog.h"

#include "app/app_info.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace corvanta::app {

namespace {

const char* const kTerms =
    "Corvanta reads Guitar Pro score files, shows them as tablature and plays them back.\n\n"
    "This program is provided as is, without warranty of any kind, express or implied. In no "
    "event shall the authors be liable for any claim, damages or other liability arising from "
    "its use.\n\n"
    "Plugins are third-party Lua code that runs with your user's rights. Install only plugins "
    "you trust.";

QWidget* buildTitleBlock(QWidget* parent)
{
    auto* top = new QWidget(parent);
    auto* box = new QVBoxLayout(top);
    box->setContentsMargins(0, 0, 0, 0);
    // Two spaces separate the name from the version, and the version shown is kVersion, not
    // kMetaVersion.
    auto* title = new QLabel(QStringLiteral("Corvanta  v%1").arg(QLatin1String(kVersion)), top);
    title->setObjectName(QStringLiteral("aboutTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* rule = new QFrame(top);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    box->addWidget(title);
    box->addWidget(rule);
    return top;
}

// Each notice becomes its title line followed by its text, with a blank line between notices; an
// empty list gives an empty string.
QString noticesText(const std::vector<ThirdPartyNotice>& notices)
{
    QString text;
    for (const auto& n : notices) {
        if (!text.isEmpty())
            text += QStringLiteral("\n\n");
        text += QString::fromStdString(n.title);
        text += QStringLiteral("\n");
        text += QString::fromStdString(n.text);
    }
    return text;
}

} // namespace

QDialog* buildAboutDialog(QWidget* parent, const std::vector<ThirdPartyNotice>& notices)
{
    auto* dialog = new QDialog(parent);
    dialog->setWindowTitle(QStringLiteral("About Corvanta"));
    dialog->setModal(true);
    dialog->resize(600, 480);

    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(buildTitleBlock(dialog));

    auto* terms = new QTextBrowser(dialog);
    terms->setObjectName(QStringLiteral("aboutTerms"));
    terms->setPlainText(QString::fromUtf8(kTerms));
    // The stretch factors 1 and 2 give the notices box twice the spare height of the terms box
    // when both are shown.
    layout->addWidget(terms, 1);

    // With no notices, neither the heading label nor the second box is added.
    if (!notices.empty()) {
        layout->addWidget(new QLabel(QStringLiteral("Third-party notices"), dialog));
        auto* third = new QTextBrowser(dialog);
        third->setObjectName(QStringLiteral("aboutNotices"));
        third->setPlainText(noticesText(notices));
        layout->addWidget(third, 2);
    }

    auto* buttons = new QDialogButtonBox(dialog);
    // Close has the reject role, so clicking it emits rejected, and the connection below closes
    // the dialog through reject, the same slot Escape uses.
    auto* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("aboutClose"));
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return dialog;
}

} // namespace corvanta::app
