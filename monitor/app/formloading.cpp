#include "app/formloading.h"

#include "app/formmain.h"
#include "ui/skin/moduleskin.h"
#include "ui/tray/moduletrayicon.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

FormLoading::FormLoading(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FormLoading"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_timer.setInterval(1000);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &FormLoading::Timer1_Timer);
    m_timer.start(); // runs from the moment the splash exists

    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QCoreApplication::translate("FormMain", "程序初始化中..."), this);
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    title->setFont(big);
    title->setAlignment(Qt::AlignCenter);
    auto *credit =
        new QLabel(QCoreApplication::translate("FormMain", "Powered By Yelmar工作室"), this);
    credit->setAlignment(Qt::AlignRight);
    layout->addStretch();
    layout->addWidget(title);
    layout->addStretch();
    layout->addWidget(credit);
    resize(360, 160);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    m_main = new FormMain;
    m_main->Form_Load();
    AttachStartupSkin();
    m_main->ShowNotice();
}

void FormLoading::Timer1_Timer()
{
    // Read at the tick and not in the constructor, so SetStartInTray still takes effect after
    // construction.
    if (m_startInTray) {
        // Without a notification area a hidden window could not be brought back.
        if (!ModuleTrayIcon::TrayAvailable())
            m_main->showMinimized();
        close();
        return;
    }
    m_main->show();
    m_main->activateWindow();
    m_main->setFocus();
    // Handles the main window's pending events first, so it can appear before the splash goes.
    QCoreApplication::processEvents();
    close();
}
