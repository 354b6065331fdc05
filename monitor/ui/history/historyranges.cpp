#include "ui/history/historyranges.h"

QString PercentText(const std::optional<double> &percent)
{
    return percent ? QString::number(*percent, 'f', 2) + u'%' : QStringLiteral("-");
}
