#include "app/statuspanels.h"

#include "app/repaintpacer.h"
#include "table/programmercheck.h"

#include <QCoreApplication>
#include <QLabel>
#include <QStatusBar>

StatusPanels::StatusPanels(QStatusBar &statusBar)
{
    const QString initial[Count] = {QCoreApplication::translate("FormMain", "数据库:"),
                                    QCoreApplication::translate("FormMain", "回应数:"),
                                    QCoreApplication::translate("FormMain", "任务等待开始"),
                                    QCoreApplication::translate("FormMain", "SOCKET异常:0"),
                                    QCoreApplication::translate("FormMain", "Ping异常:0")};
    const int stretch[Count] = {2, 3, 3, 2, 2};
    for (int i = 0; i < Count; ++i) {
        auto *label = new QLabel(initial[i], &statusBar);
        label->setToolTip(initial[i]);
        label->setFrameShape(QFrame::StyledPanel);
        label->setFrameShadow(QFrame::Sunken);
        statusBar.addWidget(label, stretch[i]);
        m_labels[size_t(i)] = label;
        m_texts[size_t(i)] = initial[i];
    }
    m_pace.setSingleShot(true);
    m_pace.setInterval(RepaintPacer::IntervalMs);
    connect(&m_pace, &QTimer::timeout, this, [this] {
        if (!m_behind)
            return;
        showTexts();
        m_pace.start();
    });
}

void StatusPanels::setText(int panel, const QString &text)
{
    if (!QORVIN_EXPECT(panel >= 1 && panel <= Count))
        return;
    m_texts[size_t(panel - 1)] = text;
    // A new text lays the status bar out again, and a task run changes the reply panel at
    // every reply: the labels take their texts at most about 30 times a second, the first
    // change at once and the last one when the interval is over.
    if (m_pace.isActive()) {
        m_behind = true;
        return;
    }
    showTexts();
    m_pace.start();
}

QString StatusPanels::text(int panel) const
{
    if (!QORVIN_EXPECT(panel >= 1 && panel <= Count))
        return {};
    return m_texts[size_t(panel - 1)];
}

void StatusPanels::showTexts()
{
    m_behind = false;
    for (size_t i = 0; i < m_labels.size(); ++i)
        m_labels[i]->setText(m_texts[i]);
}
