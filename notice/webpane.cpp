#include "webpane.h"

#include <QResizeEvent>
#include <QWebEngineView>
#include <unistd.h>

namespace {

// The engine refuses to start its sandbox for root; for root only, it runs without one.
// Read by the engine when the first page is made, so setting it here is in time.
void prepareEngineEnvironment()
{
    static const bool prepared = [] {
        if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        return true;
    }();
    Q_UNUSED(prepared);
}

} // namespace

WebPane::WebPane(QWidget *parent)
    : QWidget(parent)
{
    prepareEngineEnvironment();
    m_view = new QWebEngineView(this);
    m_view->setObjectName(QStringLiteral("WebView"));
    connect(m_view, &QWebEngineView::loadFinished, this, &WebPane::LoadFinished);
}

void WebPane::Navigate(const QUrl &address)
{
    m_requested = address;
    m_view->load(address);
}

void WebPane::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_view->setGeometry(rect());
}
