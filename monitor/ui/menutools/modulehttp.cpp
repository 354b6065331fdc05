#include "ui/menutools/modulehttp.h"

#include "version.h"

#include <QDesktopServices>

namespace {

std::function<void(const QUrl &)> &testOpener()
{
    static std::function<void(const QUrl &)> opener;
    return opener;
}

// The site's root page with a query, whether or not the site is given with a final '/'.
QString sitePage(const QString &query)
{
    QString site = QString::fromUtf8(QorvinSiteUrl);
    while (site.endsWith(u'/'))
        site.chop(1);
    return site + QStringLiteral("/") + query;
}

} // namespace

namespace ModuleHTTP {

void OpenUrl(const QString &address)
{
    const QUrl url(address);
    if (testOpener())
        testOpener()(url);
    else
        QDesktopServices::openUrl(url);
}

QString HelpPageAddress()
{
    return sitePage(QStringLiteral("?MyProject=VedizaVozov"));
}

QString ExitPageAddress()
{
    return sitePage(QStringLiteral("?AppName=VeltoVedizaVozov"));
}

void SetUrlOpenerForTesting(std::function<void(const QUrl &)> opener)
{
    testOpener() = std::move(opener);
}

} // namespace ModuleHTTP
