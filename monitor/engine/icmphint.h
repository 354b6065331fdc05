#pragma once

#include <QString>
#include <QtGlobal>

// Why an echo failed, for the PingTime cell's tooltip: the cause and the fix when the
// system refuses the program every ICMP socket, else empty. The cell's own text stays the
// echo's status text.
QString PingFailureHint(quint32 status);

// The cause-and-fix text, naming the program's executable in the fix.
QString IcmpPermissionHint(const QString &programPath);
