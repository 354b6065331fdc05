#pragma once

#include <QEvent>

// The mouse-message numbers that the notification-area icon reports to its owner window.
namespace TrayMessage {
inline constexpr int MouseMove = 0x200;
inline constexpr int LeftButtonDown = 0x201;
inline constexpr int LeftButtonUp = 0x202;
inline constexpr int LeftDoubleClick = 0x203;
inline constexpr int RightButtonDown = 0x204;
inline constexpr int RightButtonUp = 0x205;
inline constexpr int RightDoubleClick = 0x206;
inline constexpr int MiddleButtonDown = 0x207;
inline constexpr int MiddleButtonUp = 0x208;
inline constexpr int MiddleDoubleClick = 0x209;
// The user message base 0x400 + 5.
inline constexpr int BalloonClick = 0x405;
} // namespace TrayMessage

// Carries one icon mouse message to the icon's owner window, the way the platform's
// notification area sends its callback message to a window.
class TrayMessageEvent final : public QEvent
{
public:
    explicit TrayMessageEvent(int message);

    // The event type, registered once per process.
    static QEvent::Type EventType();

    int Message() const { return m_message; }

private:
    int m_message = 0;
};
