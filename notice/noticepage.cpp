#include "noticepage.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QString productName()
{
    return QCoreApplication::translate("Notice", "Qorvin服务器监控");
}

QString purposeText()
{
    return QCoreApplication::translate("Notice",
                                       "这里显示软件作者的通知：新版本、更新说明和使用提示。");
}

QString unreachableText()
{
    return QCoreApplication::translate("Notice",
                                       "通知页面暂时无法打开（没有网络连接，或网站没有响应）。");
}

QString closingText()
{
    return QCoreApplication::translate("Notice", "本窗口会自动关闭，监控不受影响。");
}

} // namespace

NoticePage::NoticePage(const QString &versionText, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("NoticePage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(6);
    QLabel *heading = addLine(productName() + QStringLiteral("  ") + versionText,
                              QStringLiteral("NoticeHeading"));
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    heading->setFont(bold);
    addLine(purposeText(), QStringLiteral("NoticePurpose"));
    addLine(unreachableText(), QStringLiteral("NoticeUnreachable"));
    addLine(closingText(), QStringLiteral("NoticeClosing"));
    layout->addStretch(1);
}

QLabel *NoticePage::addLine(const QString &text, const QString &name)
{
    auto *label = new QLabel(text, this);
    label->setObjectName(name);
    label->setWordWrap(true);
    layout()->addWidget(label);
    return label;
}

QStringList NoticePage::texts() const
{
    QStringList texts;
    for (const QLabel *label : findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
        texts << label->text();
    return texts;
}
