/*
 * Gives tray messages a Qt event type of their own, registered at first use.
 */
#include "ui/tray/traymessage.h"

TrayMessageEvent::TrayMessageEvent(int message)
    : QEvent(EventType())
    , m_message(message)
{}

QEvent::Type TrayMessageEvent::EventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}
