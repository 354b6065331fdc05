/*
 * Restricts the settings file to its owner when the settings passed in hold a secret, and returns
 * the log line for the outcome.
 */
#include "config/privatesettingsfile.h"

#include "config/servicesettings.h"

#include <QCoreApplication>
#include <QFile>

QString KeepSettingsFilePrivate(const QString &path, const ServiceSettings &settings, bool &failed)
{
    failed = false;
    if (settings.metricsToken.isEmpty() && settings.alarmWebhook.isEmpty())
        return {};
    constexpr QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                                | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Mode 0640 has a group bit and goes on to be changed; 0600 has none of these bits, so a
    // further call stays silent.
    const QFileDevice::Permissions now = QFile::permissions(path);
    if (!(now & others))
        return {};
    // Sets the whole mode instead of clearing single bits: 0755 becomes 0600, so the owner's
    // execute bit goes too.
    if (!QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        failed = true;
        return QCoreApplication::translate("SettingsFile",
                                           "设置文件 %1 含有 [METRICS] TOKEN 或 [ALARM] WEBHOOK，"
                                           "但无法改为只有本用户可以读写，请自行执行 chmod 600")
            .arg(path);
    }
    return QCoreApplication::translate("SettingsFile",
                                       "设置文件 %1 含有 [METRICS] TOKEN 或 [ALARM] WEBHOOK，"
                                       "已改为只有本用户可以读写")
        .arg(path);
}
