#include "controlcopy.h"

#include <QFile>
#include <QSaveFile>

bool CopyControl(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // Read until the read itself reports the end: a file's stated size can be wrong.
    constexpr qint64 kChunk = 64 * 1024;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 count = in.read(buffer.data(), kChunk);
        if (count == 0)
            break;
        if (count < 0 || out.write(buffer.constData(), count) != count) {
            out.cancelWriting(); // the old target stays as it was
            break;
        }
    }
    return out.commit();
}
