/*
 * Collects the metrics and alarm keys into one ServiceSettings, and words the refusal of a token
 * that is too short. Missing keys give empty texts and a false flag.
 */
#include "config/servicesettings.h"

#include "config/moduleini.h"
#include "config/profilefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

ServiceSettings ReadServiceSettings()
{
    const ProfileFile file(GetIniPath());
    const auto text = [&](QStringView section, QStringView key) {
        return file.readString(section, key, QString(), ServiceKey::MaxValueBytes);
    };
    ServiceSettings settings;
    settings.metricsListen = text(ServiceKey::MetricsSection, ServiceKey::Listen);
    // Only the number 1 switches this on: "yes" reads as 0 and "2" is not 1, so both leave it off.
    settings.metricsAllowRemote =
        file.readInt(ServiceKey::MetricsSection, ServiceKey::AllowRemote, 0) == 1;
    settings.metricsToken = text(ServiceKey::MetricsSection, ServiceKey::Token);
    settings.metricsShard = text(ServiceKey::MetricsSection, ServiceKey::Shard);
    // An empty value is skipped because it would resolve to the folder itself. An absolute path
    // passes through unchanged.
    if (const QString web = text(ServiceKey::MetricsSection, ServiceKey::WebConfig); !web.isEmpty())
        settings.metricsWebConfig = QFileInfo(GetIniPath()).absoluteDir().absoluteFilePath(web);
    settings.alarmWebhook = text(ServiceKey::AlarmSection, ServiceKey::Webhook);
    return settings;
}

QString ShortTokenRefusal(const ServiceSettings &settings)
{
    const qsizetype length = settings.metricsToken.size();
    // No token at all is not refused here; 15 characters are, 16 pass.
    if (length == 0 || length >= MinTokenLength)
        return {};
    return QCoreApplication::translate(
               "ServiceSettings", "指标端点未启动：[METRICS] TOKEN 只有 %1 个字符，至少需要 %2 个")
        .arg(length)
        .arg(MinTokenLength);
}
