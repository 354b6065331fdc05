#pragma once

#include <QByteArray>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QWidget>

// Flags of the icon record: which members an operation hands to the notification area.
namespace TrayFlag {
inline constexpr quint32 Message = 0x1;
inline constexpr quint32 Icon = 0x2;
inline constexpr quint32 Tip = 0x4;
inline constexpr quint32 Info = 0x10;
} // namespace TrayFlag

// What an operation asks of the notification area.
enum class TrayCommand { Add = 0, Modify = 1, Delete = 2 };

// Balloon icons.
namespace TrayBalloonIcon {
inline constexpr quint32 None = 0;
inline constexpr quint32 Information = 1;
inline constexpr quint32 Warning = 2;
inline constexpr quint32 Error = 3;
} // namespace TrayBalloonIcon

// Byte sizes of the text fields, the terminating zero included.
inline constexpr qsizetype TrayTipField = 128;
inline constexpr qsizetype TrayInfoField = 256;
inline constexpr qsizetype TrayInfoTitleField = 64;

// The one notification-icon record. Texts are kept as the bytes the fields hold, in the
// system code page, without the terminating zero.
struct TrayData
{
    quint32 size = 488;
    QPointer<QWidget> owner;
    quint32 id = 0;
    quint32 flags = 0;
    quint32 callbackMessage = 0;
    QIcon icon;
    QByteArray tip;
    quint32 state = 0;
    quint32 stateMask = 0;
    QByteArray info;
    quint32 timeout = 0;
    QByteArray infoTitle;
    quint32 infoFlags = 0;
};

// The text in the system code page, cut so that it and a terminating zero fit a field of
// fieldBytes bytes. The cut never splits a character, and the text ends at an embedded
// zero as it would in the field.
QByteArray FitTrayField(const QString &text, qsizetype fieldBytes);

// The field's bytes as text again.
QString TrayFieldText(const QByteArray &bytes);
