/*
 * Lets the user type a page number and confirm or cancel it. Go and Cancel only close the dialog
 * with their result; the text is not checked here, so the caller converts PageText and deals with
 * an empty or wrong entry.
 */
#include "kiv/preview/ZelGotoPage.h"

#include "kiv/resources/KivStrings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kiv {

TZelGotoPage::TZelGotoPage(QWidget* Parent) : QDialog(Parent), FEdit(new QLineEdit(this))
{
    setWindowTitle(KivLoadStr(sKivPageMovement));
    auto* Label = new QLabel(KivLoadStr(sKivGotoPage), this);
    Label->setBuddy(FEdit);
    auto* Go = new QPushButton(KivLoadStr(sKivGo), this);
    auto* Cancel = new QPushButton(KivLoadStr(sKivGotoCancel), this);
    // Pressing Enter in the edit then acts as Go.
    Go->setDefault(true);
    connect(Go, &QPushButton::clicked, this, &QDialog::accept);
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* Entry = new QHBoxLayout;
    Entry->addWidget(Label);
    Entry->addWidget(FEdit);
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch();
    Buttons->addWidget(Go);
    Buttons->addWidget(Cancel);
    auto* Layout = new QVBoxLayout(this);
    Layout->addLayout(Entry);
    Layout->addLayout(Buttons);
}

QString TZelGotoPage::PageText() const
{
    return FEdit->text();
}

} // namespace kiv
