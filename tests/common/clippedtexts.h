#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

// Finds the texts of a window that are not shown whole: each visible label, button, check
// box, group box title, one-line text box, combo box entry and header section is measured
// with its font against the room its style gives the text. Multi-line text boxes scroll
// and are not measured. A text that does not fit reads as
// "FormInfo/Frame1/TextPort: \"65535\" needs 38x17, has 31x20".
namespace ClippedTexts {

inline QString WidgetPath(const QWidget *widget)
{
    QStringList names;
    for (const QWidget *w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget())
        names.prepend(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                : w->objectName());
    return names.join(u'/');
}

inline void Check(QStringList &clipped, const QWidget *widget, const QString &text, QSize needed,
                  QSize room)
{
    if (needed.width() <= room.width() && needed.height() <= room.height())
        return;
    clipped << QStringLiteral("%1: \"%2\" needs %3x%4, has %5x%6")
                   .arg(WidgetPath(widget), text)
                   .arg(needed.width())
                   .arg(needed.height())
                   .arg(room.width())
                   .arg(room.height());
}

inline void CheckLabel(QStringList &clipped, const QLabel *label)
{
    const QString text = label->text();
    if (text.isEmpty())
        return;
    const QFontMetrics fm = label->fontMetrics();
    const int margin = label->margin();
    QRect room = label->contentsRect().adjusted(margin, margin, -margin, -margin);
    // A framed label without an indent of its own keeps half an 'x' from its frame.
    int indent = label->indent();
    if (indent < 0 && label->frameWidth() > 0)
        indent = fm.horizontalAdvance(u'x') / 2;
    if (indent > 0) {
        const Qt::Alignment align = label->alignment();
        if (align & Qt::AlignLeft)
            room.setLeft(room.left() + indent);
        if (align & Qt::AlignRight)
            room.setRight(room.right() - indent);
        if (align & Qt::AlignTop)
            room.setTop(room.top() + indent);
        if (align & Qt::AlignBottom)
            room.setBottom(room.bottom() - indent);
    }
    const int flags =
        (label->buddy() ? Qt::TextShowMnemonic : 0) | (label->wordWrap() ? Qt::TextWordWrap : 0);
    const QSize needed = label->wordWrap() ? fm.boundingRect(QRect(0, 0, room.width(), 1 << 20),
                                                             flags | Qt::AlignLeft, text)
                                                 .size()
                                           : fm.size(flags, text);
    Check(clipped, label, text, needed, room.size());
}

inline QStyleOptionButton ButtonOption(const QAbstractButton *button)
{
    QStyleOptionButton opt;
    opt.initFrom(button);
    opt.text = button->text();
    opt.icon = button->icon();
    opt.iconSize = button->iconSize();
    opt.state |= button->isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
    opt.state |= button->isChecked() ? QStyle::State_On : QStyle::State_Off;
    if (const auto *push = qobject_cast<const QPushButton *>(button)) {
        if (push->isFlat())
            opt.features |= QStyleOptionButton::Flat;
        if (push->autoDefault())
            opt.features |= QStyleOptionButton::AutoDefaultButton;
        if (push->isDefault())
            opt.features |= QStyleOptionButton::DefaultButton;
    }
    return opt;
}

inline void CheckButton(QStringList &clipped, const QAbstractButton *button)
{
    const QString text = button->text();
    if (text.isEmpty())
        return;
    const QStyleOptionButton opt = ButtonOption(button);
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox *>(button))
        contents = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton *>(button))
        contents = QStyle::SE_RadioButtonContents;
    else if (!qobject_cast<const QPushButton *>(button))
        return;
    const QRect room = button->style()->subElementRect(contents, &opt, button);
    QSize needed = button->fontMetrics().size(Qt::TextShowMnemonic, text);
    if (!opt.icon.isNull() && contents == QStyle::SE_PushButtonContents)
        needed.rwidth() += opt.iconSize.width() + 4;
    Check(clipped, button, text, needed, room.size());
}

// The room a one-line box gives its text: the style's contents rectangle less the text
// margins, the box's own two pixels on each side and the cursor behind the last character.
inline QRect LineEditTextRoom(const QLineEdit *edit)
{
    QStyleOptionFrame opt;
    opt.initFrom(edit);
    opt.rect = edit->contentsRect();
    opt.lineWidth =
        edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    if (edit->isReadOnly())
        opt.state |= QStyle::State_ReadOnly;
    QRect room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit);
    room = room.marginsRemoved(edit->textMargins());
    const int cursor = edit->style()->pixelMetric(QStyle::PM_TextCursorWidth, &opt, edit);
    return room.adjusted(2, 0, -2 - 1 - cursor, 0);
}

inline void CheckLineEdit(QStringList &clipped, const QLineEdit *edit)
{
    const QString text = edit->text();
    if (text.isEmpty() || edit->echoMode() != QLineEdit::Normal)
        return;
    const QFontMetrics fm = edit->fontMetrics();
    Check(clipped, edit, text, QSize(fm.horizontalAdvance(text), fm.height()),
          LineEditTextRoom(edit).size());
}

// Every entry of the list, as it would stand in the box's field.
inline void CheckComboBox(QStringList &clipped, const QComboBox *combo)
{
    const QLineEdit *edit = combo->lineEdit();
    const QRect room = edit ? LineEditTextRoom(edit) : [combo] {
        QStyleOptionComboBox opt;
        opt.initFrom(combo);
        opt.editable = false;
        opt.frame = combo->hasFrame();
        opt.subControls = QStyle::SC_All;
        return combo->style()
            ->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo)
            .adjusted(1, 0, -1, 0);
    }();
    const QFontMetrics fm = edit ? edit->fontMetrics() : combo->fontMetrics();
    for (int i = 0; i < combo->count(); ++i) {
        const QString text = combo->itemText(i);
        Check(clipped, combo, text, QSize(fm.horizontalAdvance(text), fm.height()), room.size());
    }
}

inline void CheckGroupBox(QStringList &clipped, const QGroupBox *box)
{
    const QString title = box->title();
    if (title.isEmpty())
        return;
    QStyleOptionGroupBox opt;
    opt.initFrom(box);
    opt.text = title;
    opt.lineWidth = 1;
    opt.midLineWidth = 0;
    opt.textAlignment = box->alignment();
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (box->isFlat())
        opt.features |= QStyleOptionFrame::Flat;
    const QRect label =
        box->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, box);
    // The style makes the title's rectangle as tall as the text; only the box's edges can
    // cut it.
    const QSize needed(box->fontMetrics().size(Qt::TextShowMnemonic, title).width(),
                       label.height());
    Check(clipped, box, title, needed, (label & box->rect()).size());
}

// Each section as wide as it stands, with room kept for the sort arrow that a click on it
// shows: the caption must fit the label rectangle beside the arrow.
inline void CheckHeader(QStringList &clipped, const QHeaderView *header)
{
    if (header->orientation() != Qt::Horizontal || !header->model())
        return;
    const QStyle *style = header->style();
    const QFontMetrics fm = header->fontMetrics();
    for (int i = 0; i < header->count(); ++i) {
        if (header->isSectionHidden(i))
            continue;
        const QString text = header->model()->headerData(i, Qt::Horizontal).toString();
        QStyleOptionHeader opt;
        opt.initFrom(header);
        opt.state |= QStyle::State_Horizontal | QStyle::State_Raised;
        opt.orientation = Qt::Horizontal;
        opt.section = i;
        opt.text = text;
        opt.textAlignment = header->defaultAlignment();
        opt.iconAlignment = Qt::AlignVCenter;
        opt.sortIndicator = QStyleOptionHeader::SortDown;
        opt.rect = QRect(0, 0, header->sectionSize(i), header->height());
        const QRect label = style->subElementRect(QStyle::SE_HeaderLabel, &opt, header);
        Check(clipped, header, QStringLiteral("[%1] %2").arg(i).arg(text),
              QSize(fm.horizontalAdvance(text), fm.height()), label.size());
    }
}

// The clipped texts of `window` and of every visible widget in it.
inline QStringList Find(const QWidget *window)
{
    QStringList clipped;
    QList<const QWidget *> widgets{window};
    for (const QWidget *child : window->findChildren<QWidget *>())
        widgets << child;
    for (const QWidget *widget : widgets) {
        if (!widget->isVisibleTo(window) && widget != window)
            continue;
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            CheckLabel(clipped, label);
        else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            CheckButton(clipped, button);
        else if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
            CheckLineEdit(clipped, edit);
        else if (const auto *combo = qobject_cast<const QComboBox *>(widget))
            CheckComboBox(clipped, combo);
        else if (const auto *box = qobject_cast<const QGroupBox *>(widget))
            CheckGroupBox(clipped, box);
        else if (const auto *header = qobject_cast<const QHeaderView *>(widget))
            CheckHeader(clipped, header);
    }
    return clipped;
}

} // namespace ClippedTexts
