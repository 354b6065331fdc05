#include "noticeskin.h"

#include "ui/skin/defaultskin.h"
#include "ui/skin/skinformat.h"

#include <QApplication>
#include <QFile>

void AttachNoticeSkin(const QString &skinPath)
{
    std::optional<QString> sheet;
    QFile file(skinPath);
    if (!skinPath.isEmpty() && file.open(QIODevice::ReadOnly))
        sheet = SkinStyleSheet(file.read(MaxSkinFileBytes + 1));
    qApp->setStyleSheet(sheet ? *sheet : DefaultSkinStyleSheet());
}
