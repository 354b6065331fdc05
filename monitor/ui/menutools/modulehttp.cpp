/*
 * Builds page addresses from the site in use and hands addresses to the desktop, or to an opener
 * set by a test. The overrides are statics behind accessor functions and stay set until replaced.
 */
#include "ui/menutools/modulehttp.h"

#include "version.h"

#include <QDesktopServices>

namespace {

std::function<void(const QUrl &)> &testOpener()
{
    static std::function<void(const QUrl &)> opener;
    return opener;
}

QString &testSite()
{
    static QString site;
    return site;
}

// A page of the site by its path and query, whether or not the site is given with a
// final '/'.
QString sitePage(const QString &pathAndQuery)
{
    QString site = testSite().isEmpty() ? QString::fromUtf8(QorvinSiteUrl) : testSite();
    // The paths passed in begin with a slash, so trailing ones are cut from the site to avoid a
    // double slash.
    while (site.endsWith(u'/'))
        site.chop(1);
    return site + pathAndQuery;
}

} // namespace

namespace ModuleHTTP {

void OpenUrl(const QString &address)
{
    const QUrl url(address);
    // An empty function tests false, which selects the desktop.
    if (testOpener())
        testOpener()(url);
    else
        QDesktopServices::openUrl(url);
}

QString HelpPageAddress()
{
    return sitePage(QStringLiteral("/?MyProject=VedizaVozov"));
}

QString ExitPageAddress()
{
    return sitePage(QStringLiteral("/?AppName=VeltoVedizaVozov"));
}

QString NoticePageAddress()
{
    return sitePage(QStringLiteral("/ads/ads.asp"));
}

void SetUrlOpenerForTesting(std::function<void(const QUrl &)> opener)
{
    testOpener() = std::move(opener);
}

void SetSiteForTesting(const QString &site)
{
    testSite() = site;
}

} // namespace ModuleHTTP
