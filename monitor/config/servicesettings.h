#pragma once

#include <QString>
#include <QStringView>

// The keys of the settings file that serve other programs: the metrics endpoint and the
// alarm webhook. All are off unless set; reading them never writes a default back.
namespace ServiceKey {
inline constexpr QStringView MetricsSection = u"METRICS";
inline constexpr QStringView Listen = u"LISTEN";            // host:port, empty = off
inline constexpr QStringView AllowRemote = u"ALLOW_REMOTE"; // 1: a non-loopback host
inline constexpr QStringView Token = u"TOKEN";              // bearer token of requests
inline constexpr QStringView WebConfig = u"WEBCONFIG";      // TLS and users file
inline constexpr QStringView Shard = u"SHARD";              // K/N: headless probes shard K of N
inline constexpr QStringView AlarmSection = u"ALARM";
inline constexpr QStringView Webhook = u"WEBHOOK"; // http(s) URL, empty = off
// Longer values are cut; a URL or token is far shorter.
inline constexpr int MaxValueBytes = 2048;
} // namespace ServiceKey

struct ServiceSettings
{
    QString metricsListen;
    bool metricsAllowRemote = false;
    QString metricsToken;
    QString metricsShard;
    QString metricsWebConfig; // absolute; a relative value is read from the settings' folder
    QString alarmWebhook;
};

// A bearer token shorter than this is guessed too soon to guard the endpoint.
inline constexpr int MinTokenLength = 16;

// The message refusing the settings' token when it is set and shorter than
// MinTokenLength, else empty.
QString ShortTokenRefusal(const ServiceSettings &settings);

// Reads the keys from the program folder's settings file.
ServiceSettings ReadServiceSettings();
