#pragma once

#include <QByteArray>
#include <QObject>
#include <QThreadPool>
#include <functional>
#include <vector>

class MetricsState;

// Serves the metrics text of a state without rendering it on the GUI thread: a scrape
// takes a snapshot (a copy of the figures) only when the state changed since the last
// text, renders it on a worker thread and answers every scrape that came meanwhile with
// that one text. A flood of scrapes between two changes costs the GUI thread nothing.
class MetricsRenderer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MetricsRenderer)

public:
    using Reply = std::function<void(const QByteArray &text)>;

    explicit MetricsRenderer(const MetricsState &state, QObject *parent = nullptr);
    ~MetricsRenderer() override;

    // Calls reply with the current text, at once when it is ready, else later on this
    // object's thread.
    void render(Reply reply);

    // Snapshots taken so far (each is one render).
    qint64 renders() const { return m_renders; }

private:
    void startRender();
    void rendered(const QByteArray &text, quint64 version);

    const MetricsState &m_state;
    QThreadPool m_pool;
    QByteArray m_text;
    quint64 m_textVersion = 0;
    bool m_hasText = false;
    bool m_rendering = false;
    std::vector<Reply> m_waiting;
    qint64 m_renders = 0;
};
