#include "ui/skin/moduleskin.h"

#include "config/settings.h"
#include "ui/skin/defaultskin.h"
#include "ui/skin/skinfolder.h"
#include "ui/skin/skinformat.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

namespace {

QString g_attachedPath;

} // namespace

void SkinH_Attach()
{
    qApp->setStyleSheet(DefaultSkinStyleSheet());
    g_attachedPath.clear();
}

bool SkinH_AttachEx(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // One byte beyond the limit is enough to tell that a file is too large.
    const std::optional<QString> sheet = SkinStyleSheet(file.read(MaxSkinFileBytes + 1));
    if (!sheet)
        return false;
    qApp->setStyleSheet(*sheet);
    g_attachedPath = QFileInfo(path).absoluteFilePath();
    return true;
}

QString AttachedSkinPath()
{
    return g_attachedPath;
}

bool AttachSkinFile(const QString &fileName)
{
    const std::optional<QString> path = SkinFilePath(fileName);
    return path && SkinH_AttachEx(*path);
}

void AttachStartupSkin()
{
    // Set first, so that it remains when the stored skin is missing or rejected.
    SkinH_Attach();
    const std::optional<QString> path = SkinFilePath(ReadSkinName());
    if (path && QFileInfo(*path).isFile())
        SkinH_AttachEx(*path);
}
