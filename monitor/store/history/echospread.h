#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>
#include <optional>

// The echoes of a run that sent several, or of the runs of a bucket that did: how many
// went out and came back, and the spread of the answered round trips in microseconds.
// A run that sends one echo keeps none of this, and reads as it always has.
struct EchoSpread
{
    int sent = 0, received = 0;
    // Valid when received > 0. For a run: the smallest, lower quartile, median, upper
    // quartile and largest round trip; for a bucket: the smallest and largest, and the
    // medians of its runs' quartiles and medians, each weighing its answered echoes.
    qint64 min = 0, q1 = 0, med = 0, q3 = 0, max = 0;

    int lost() const { return sent - received; }
    bool operator==(const EchoSpread &) const = default;
};

// The spread of a run's sorted round trips: the median is the middle one (of two, their
// mean rounded down), the quartiles are the medians of the lower and of the upper half
// (the middle value left out of both when their number is odd; one round trip is its
// own quartiles).
EchoSpread EchoSpreadOf(int sent, const QList<qint64> &sortedUs);

// As the history file stores it: a blob of little-endian 32-bit numbers, sent and
// received, then the five round trips when any echo came back. Empty for none.
QByteArray EncodeEchoSpread(const std::optional<EchoSpread> &spread);
// None for an empty or malformed blob.
std::optional<EchoSpread> DecodeEchoSpread(const QByteArray &bytes);
