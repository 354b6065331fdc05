/*
 * Takes one keyword, turns it into a search and passes that to the loader received at
 * construction, then closes. The button and the Enter key share one handler, so both take the same
 * path.
 */
#include "ui/dialogs/formfind.h"

#include "store/statements.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

FormFind::FormFind(ServerListLoader load, QWidget *parent)
    : QDialog(parent)
    , m_load(std::move(load))
{
    setObjectName(QStringLiteral("FormFind"));
    setWindowTitle(QCoreApplication::translate("FormFind", "搜索服务器"));
    TextKeyword = NewTextBox(QStringLiteral("TextKeyword"), this);
    CmdFind =
        NewButton(QStringLiteral("CmdFind"), QCoreApplication::translate("FormFind", "搜索"), this);
    auto *row = new QHBoxLayout(this);
    row->addWidget(NewBuddyLabel(QCoreApplication::translate("FormFind", "关键字:"), TextKeyword,
                                 QKeySequence(Qt::ALT | Qt::Key_K), this));
    row->addWidget(TextKeyword, 1);
    row->addWidget(CmdFind);
    TextKeyword->setFocus();
    connect(CmdFind, &QPushButton::clicked, this, &FormFind::CmdFind_Click);
    // Enter in the box searches exactly as the button does.
    connect(TextKeyword, &QLineEdit::returnPressed, this, &FormFind::CmdFind_Click);
    // The height comes from the size hint, so this stands after the row is filled.
    resize(360, sizeHint().height());
}

// An empty keyword is searched too. Without a loader nothing is searched, but the dialog still
// closes.
void FormFind::CmdFind_Click()
{
    // The keyword goes to the search exactly as typed, blanks included.
    if (m_load)
        m_load(SearchServers(TextKeyword->text()));
    accept();
}
