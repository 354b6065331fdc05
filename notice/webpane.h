#pragma once

#include <QUrl>
#include <QWidget>

class QWebEngineView;

// A web page inside a window, over Qt WebEngine. Navigation runs in the background: a
// page that never loads or a server that is down shows the engine's own error page and
// never holds up the window.
class WebPane final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WebPane)

public:
    explicit WebPane(QWidget *parent = nullptr);

    // Starts loading the page and returns at once.
    void Navigate(const QUrl &address);
    // The address last asked for.
    QUrl RequestedUrl() const { return m_requested; }

signals:
    // The page, or the engine's error page in its place, has finished loading.
    void LoadFinished(bool ok);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWebEngineView *m_view = nullptr;
    QUrl m_requested;
};
