#pragma once

#include <QKeySequence>
#include <QPlainTextEdit>
#include <QString>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
struct ServerFields;
struct SqlCommand;

// Pieces shared by the server dialogs (add, edit, detail, search).

// Reloads the monitor table with one row-returning statement; the main window passes
// its list loader, so a dialog never holds the table itself.
using ServerListLoader = std::function<void(const SqlCommand &)>;

// Caption of the message boxes that refuse an empty field.
inline constexpr char16_t ProgramTitle[] = u"qorvinmon";

// A multi-line text box that hands back exactly the text it was given: line breaks of
// every kind (CR LF, CR, LF) survive until the user edits next to them, and a break the
// user types or pastes becomes CR LF, the request texts' own line break.
class ExactTextBox final : public QPlainTextEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExactTextBox)

public:
    explicit ExactTextBox(const QString &name, QWidget *parent = nullptr);

    QString Text() const { return m_text; }
    void setText(const QString &text);

private:
    void followEdit();
    qsizetype exactIndex(qsizetype shownIndex) const;

    QString m_text;  // the exact text
    QString m_shown; // the document's text as last seen, each break as one LF
    bool m_setting = false;
};

// A one-line box without the default length limit, so long texts are kept whole.
QLineEdit *NewTextBox(const QString &name, QWidget *parent);

// The widest port a port box must show whole.
inline constexpr char16_t WidestPortText[] = u"65535";

// The width `box` needs to show `text` whole in its font and style, frame and cursor
// included.
int TextBoxWidthFor(QLineEdit *box, const QString &text);

// The five text boxes of a server that the add, edit and detail dialogs show.
struct ServerTextBoxes
{
    // Creates them empty inside parent, each named after its field.
    static ServerTextBoxes Create(QWidget *parent);

    // The texts exactly as they stand (InUse is left as it is).
    void readInto(ServerFields &fields) const;
    void Show(const ServerFields &fields);

    QLineEdit *TextDisplayName = nullptr;
    QLineEdit *TextIPAddress = nullptr;
    QLineEdit *TextPort = nullptr;
    ExactTextBox *TextPostData = nullptr;
    ExactTextBox *TextReplyData = nullptr;
};

// Alt+`key` moves the focus to `field` while its window is active.
void AddFocusShortcut(QWidget *field, QKeySequence key);

// A label that names `field`: screen readers announce the field by it, and Alt+`key`
// moves the focus to the field. The caption is shown exactly as given.
QLabel *NewBuddyLabel(const QString &caption, QWidget *field, QKeySequence key, QWidget *parent);

// A button that Enter in a text box never presses by accident.
QPushButton *NewButton(const QString &name, const QString &caption, QWidget *parent);
