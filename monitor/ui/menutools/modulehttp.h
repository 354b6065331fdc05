#pragma once

#include <QString>
#include <QUrl>
#include <functional>

// Opens web addresses in the desktop's default browser. The outcome is not examined:
// an address the desktop cannot open shows nothing.
namespace ModuleHTTP {

void OpenUrl(const QString &address);

// The maker's pages: the help page, the page opened when the program exits, and the
// notice page of the notice window.
QString HelpPageAddress();
QString ExitPageAddress();
QString NoticePageAddress();

// Tests see the addresses instead of a browser; an empty opener restores the desktop's.
void SetUrlOpenerForTesting(std::function<void(const QUrl &)> opener);
// Tests point the maker's site at a loopback address; an empty one restores the site.
void SetSiteForTesting(const QString &site);

} // namespace ModuleHTTP
