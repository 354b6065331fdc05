// Reads one key of a typical settings file 2,000 times, as the start-up and the settings
// dialog do key by key; reports the time. (`strace -c -e trace=mmap` on it shows whether a
// read still allocates a buffer of the file size limit: one mmap per read.)

#include "config/moduleini.h"
#include "platform/apppath.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    SetAppFolderForTesting(dir.path());
    SetIniBaseName(QStringLiteral("VivUrireConfig"));
    QFile file(dir.filePath(QStringLiteral("VivUrireConfig.ini")));
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write("[SETTING]\r\nITIMERN= 30\r\nMAINHEIGHT=9000\r\nMAINWIDTH=12000\r\n");
    for (int i = 1; i <= 13; ++i)
        file.write("LSTRESULT" + QByteArray::number(i) + "= 1000\r\n");
    file.write("[SETUP]\r\nITIMEOUT= 10000\r\nPLAYSND= 1\r\nSKIN=skinh.she\r\n");
    file.close();

    constexpr int Reads = 2000;
    QElapsedTimer timer;
    timer.start();
    qint64 sum = 0;
    for (int i = 0; i < Reads; ++i)
        sum += ReadIniInt(QStringLiteral("SETUP"), QStringLiteral("ITIMEOUT"), 0).value_or(0);
    const double ms = timer.nsecsElapsed() / 1e6;
    std::printf("%d key reads: %.1f ms (%.1f us each), checksum %lld\n", Reads, ms,
                ms * 1000 / Reads, static_cast<long long>(sum));
    return 0;
}
