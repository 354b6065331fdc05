/*
 * Follows the DOS header to the PE header and takes the machine field from it; a short read or a
 * wrong signature gives nothing.
 */
#include "pemachine.h"

#include <QFile>
#include <QtEndian>

namespace {
constexpr qint64 kNewHeaderOffsetField = 0x3c; // e_lfanew in the DOS header
constexpr quint16 kMachineI386 = 0x014c;
constexpr quint16 kMachineArmNt = 0x01c4;
} // namespace

std::optional<quint16> ReadPeMachine(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // 0x3c + 4 = 64 bytes, just enough to include the whole offset field.
    const QByteArray dosHeader = file.read(kNewHeaderOffsetField + 4);
    if (dosHeader.size() != kNewHeaderOffsetField + 4 || !dosHeader.startsWith("MZ"))
        return std::nullopt;
    const quint32 peOffset =
        qFromLittleEndian<quint32>(dosHeader.constData() + kNewHeaderOffsetField);
    // A seek past the end can succeed; the size check on the next read catches it.
    if (!file.seek(peOffset))
        return std::nullopt;
    const QByteArray peHeader = file.read(6); // "PE\0\0" and the machine field
    if (peHeader.size() != 6 || !peHeader.startsWith(QByteArrayLiteral("PE\0\0")))
        return std::nullopt;
    return qFromLittleEndian<quint16>(peHeader.constData() + 4);
}

bool IsMachine32Bit(std::optional<quint16> machine)
{
    // An empty optional equals neither constant, so an unreadable file counts as not 32-bit.
    return machine == kMachineI386 || machine == kMachineArmNt;
}
