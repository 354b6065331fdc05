#include "ui/dialogs/formserverfields.h"

#include "store/statements.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <limits>

namespace {

// Reduces every kind of break to one LF. CR LF has to go first: "a\r\nb" becomes "a\nb", whereas
// replacing single CRs first would leave "a\n\nb", one position too long. The paragraph separator
// is what toRawText() returns between blocks.
QString shownText(const QString &exact)
{
    QString shown = exact;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(u'\r', u'\n');
    shown.replace(QChar::ParagraphSeparator, u'\n');
    return shown;
}

} // namespace

ExactTextBox::ExactTextBox(const QString &name, QWidget *parent)
    : QPlainTextEdit(parent)
{
    setObjectName(name);
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    connect(document(), &QTextDocument::contentsChanged, this, &ExactTextBox::followEdit);
}

void ExactTextBox::setText(const QString &text)
{
    m_setting = true;
    setPlainText(text);
    m_setting = false;
    m_text = text;
    m_shown = shownText(document()->toRawText());
}

// Where the text before display position shownIndex ends in the exact text: a CR LF
// pair is one line break on the screen.
qsizetype ExactTextBox::exactIndex(qsizetype shownIndex) const
{
    // With "a\r\nb" and shownIndex 2, the first step passes "a" and the second passes the pair,
    // giving 3. An index past the end stops at the size of the text.
    qsizetype exact = 0;
    for (qsizetype shown = 0; shown < shownIndex && exact < m_text.size(); ++shown) {
        const bool pair =
            m_text.at(exact) == u'\r' && exact + 1 < m_text.size() && m_text.at(exact + 1) == u'\n';
        exact += pair ? 2 : 1;
    }
    return exact;
}

// Applies the user's edit to the exact text: only the stretch between the unchanged
// beginning and the unchanged end is replaced.
void ExactTextBox::followEdit()
{
    if (m_setting)
        return;
    const QString shown = shownText(document()->toRawText());
    const qsizetype limit = std::min(shown.size(), m_shown.size());
    qsizetype prefix = 0;
    while (prefix < limit && shown.at(prefix) == m_shown.at(prefix))
        ++prefix;
    qsizetype suffix = 0;
    // Subtracting the prefix keeps the two stretches from overlapping in repeated characters. When
    // "aa" becomes "aaa", the prefix takes 2 and leaves 0 for the suffix, so exactly one "a"
    // counts as inserted.
    while (suffix < limit - prefix
           && shown.at(shown.size() - 1 - suffix) == m_shown.at(m_shown.size() - 1 - suffix))
        ++suffix;
    // Typing "x" before the "b" of "a\r\nb" gives prefix 2 and suffix 1. Both ends map to exact
    // index 3, so nothing is removed and the result is "a\r\nxb" with its CR LF intact.
    const qsizetype begin = exactIndex(prefix);
    const qsizetype end = exactIndex(m_shown.size() - suffix);
    QString inserted = shown.mid(prefix, shown.size() - suffix - prefix);
    inserted.replace(u'\n', QStringLiteral("\r\n"));
    m_text = m_text.left(begin) + inserted + m_text.mid(end);
    m_shown = shown;
}

QLineEdit *NewTextBox(const QString &name, QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setMaxLength(std::numeric_limits<int>::max());
    return box;
}

int TextBoxWidthFor(QLineEdit *box, const QString &text)
{
    // The style may still change the font of a box that was never shown, so it is applied before
    // anything is measured.
    box->ensurePolished();
    QStyle *style = box->style();
    QStyleOptionFrame opt;
    opt.initFrom(box);
    opt.lineWidth =
        box->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, box) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    const QFontMetrics fm = box->fontMetrics();
    const QMargins margins = box->textMargins();
    // A line edit keeps two pixels on either side of its text, and the cursor stands
    // behind the last character.
    const int cursor = style->pixelMetric(QStyle::PM_TextCursorWidth, &opt, box);
    // A text 35 pixels wide with a 1-pixel cursor and no margins needs 35 + 4 + 1 + 1 = 41 pixels;
    // the style then adds its frame.
    const QSize contents(fm.horizontalAdvance(text) + 4 + cursor + 1 + margins.left()
                             + margins.right(),
                         fm.height() + margins.top() + margins.bottom());
    return style->sizeFromContents(QStyle::CT_LineEdit, &opt, contents, box).width();
}

void AddFocusShortcut(QWidget *field, QKeySequence key)
{
    auto *shortcut = new QShortcut(key, field);
    // The shortcut belongs to the field and is deleted with it, yet this context lets it work
    // while another widget of the window has the focus.
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, field,
                     [field] { field->setFocus(Qt::ShortcutFocusReason); });
}

ServerTextBoxes ServerTextBoxes::Create(QWidget *parent)
{
    // The values must follow the declaration order of the members. Swapping two boxes of the same
    // type would still compile and would mix up the fields.
    return {NewTextBox(QStringLiteral("TextDisplayName"), parent),
            NewTextBox(QStringLiteral("TextIPAddress"), parent),
            NewTextBox(QStringLiteral("TextPort"), parent),
            new ExactTextBox(QStringLiteral("TextPostData"), parent),
            new ExactTextBox(QStringLiteral("TextReplyData"), parent)};
}

void ServerTextBoxes::readInto(ServerFields &fields) const
{
    fields.DisplayName = TextDisplayName->text();
    fields.IPAddress = TextIPAddress->text();
    fields.Port = TextPort->text();
    fields.PostData = TextPostData->Text();
    fields.ReplyData = TextReplyData->Text();
}

void ServerTextBoxes::Show(const ServerFields &fields)
{
    TextDisplayName->setText(fields.DisplayName);
    TextIPAddress->setText(fields.IPAddress);
    TextPort->setText(fields.Port);
    TextPostData->setText(fields.PostData);
    TextReplyData->setText(fields.ReplyData);
}

QLabel *NewBuddyLabel(const QString &caption, QWidget *field, QKeySequence key, QWidget *parent)
{
    auto *label = new QLabel(caption, parent);
    label->setTextFormat(Qt::PlainText);
    label->setBuddy(field);
    // The caption carries no mnemonic mark (its text is shown as it stands), so the
    // shortcut is its own.
    AddFocusShortcut(field, key);
    return label;
}

QPushButton *NewButton(const QString &name, const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // Inside a QDialog push buttons are auto-default unless told otherwise, and Enter would then
    // press one of them.
    button->setAutoDefault(false);
    return button;
}
