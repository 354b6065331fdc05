/*
 * Builds cell texts from a source text and its arguments, and later recognises such a text to show
 * it translated. StoredCellText only fills the markers, so what is stored stays in the source
 * language. ShownCellText goes the other way: it matches the stored text against patterns made
 * once from the known source texts, takes the arguments back out and puts them into the
 * translation.
 */
#include "table/celltexts.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <vector>

namespace {

// A source text as a pattern: its literal parts escaped, each placeholder any text.
struct Form
{
    const char *source;
    QRegularExpression pattern;
    int arguments;
};

Form formOf(const char *source)
{
    const QString text = QString::fromUtf8(source);
    static const QRegularExpression placeholder(QStringLiteral("%\\d"));
    QString pattern = QStringLiteral("^");
    int arguments = 0;
    qsizetype from = 0;
    for (const QRegularExpressionMatch &m : placeholder.globalMatch(text)) {
        pattern += QRegularExpression::escape(text.mid(from, m.capturedStart() - from));
        pattern += QStringLiteral("(.*)");
        from = m.capturedEnd();
        ++arguments;
    }
    // "超过%1ms" gives in effect ^超过(.*)ms$, so "超过500ms" yields "500"; the anchors keep a longer
    // text that merely contains the form from matching.
    pattern += QRegularExpression::escape(text.mid(from)) + QStringLiteral("$");
    // Without this option a reply with a line break in it would not match.
    return {source, QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption),
            arguments};
}

const std::vector<Form> &forms()
{
    static const std::vector<Form> all = [] {
        std::vector<Form> list;
        // A text missing from this list is shown untranslated.
        for (const char *source :
             {CellText::Loaded, CellText::RequestSent, CellText::CorrectReply, CellText::Connecting,
              CellText::WrongReply, CellText::SocketError, CellText::SocketTimeout,
              CellText::TimedOutAfter, CellText::ErrorCount, CellText::PingSummaryTip,
              CellText::PingSummary, CellText::NetworkReportedDown, CellText::CheckAddressSilent})
            list.push_back(formOf(source));
        return list;
    }();
    return all;
}

} // namespace

QString StoredCellText(const char *text)
{
    return QString::fromUtf8(text);
}

QString StoredCellText(const char *text, const QString &a1)
{
    return QString::fromUtf8(text).arg(a1);
}

QString StoredCellText(const char *text, const QString &a1, const QString &a2)
{
    return QString::fromUtf8(text).arg(a1, a2);
}

QString ShownCellText(const QString &stored)
{
    for (const Form &form : forms()) {
        const QRegularExpressionMatch m = form.pattern.match(stored);
        if (!m.hasMatch())
            continue;
        QString shown = QCoreApplication::translate("CellText", form.source);
        // Arguments go in one by one in order, so a reply holding "%2" stays as it is.
        QStringList arguments;
        // Group i is the i-th marker from the left, so source texts must number their markers in
        // that order.
        for (int i = 1; i <= form.arguments; ++i)
            arguments << m.captured(i);
        // One arg call per count fills all markers in a single pass.
        switch (form.arguments) {
        case 0:
            return shown;
        case 1:
            return shown.arg(arguments[0]);
        case 2:
            return shown.arg(arguments[0], arguments[1]);
        case 3:
            return shown.arg(arguments[0], arguments[1], arguments[2]);
        default:
            return shown.arg(arguments[0], arguments[1], arguments[2], arguments[3]);
        }
    }
    return stored;
}
