#include "app/thememenu.h"

#include "config/settings.h"
#include "table/programmercheck.h"
#include "ui/skin/moduleskin.h"
#include "ui/skin/skinfolder.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>

namespace {

// The only entry while the skin folder holds no file.
QString themeListCaption()
{
    return QCoreApplication::translate("MainMenus", "主题列表");
}

} // namespace

ThemeMenu::ThemeMenu(QMenuBar &menuBar)
{
    Menu_Theme = menuBar.addMenu(QCoreApplication::translate("MainMenus", "主题(&T)"));
    Menu_Theme->setObjectName(QStringLiteral("Menu_Theme"));
    QAction *first = Menu_Theme->addAction(themeListCaption());
    first->setObjectName(QStringLiteral("Menu_ListThemes"));
    first->setEnabled(false);
    Menu_ListThemes.push_back(first);
    m_group = new QActionGroup(this);
    m_group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    // The settings dialog may have changed the skin since the menu was last open.
    connect(Menu_Theme, &QMenu::aboutToShow, this, &ThemeMenu::markSkinInUse);
}

void ThemeMenu::SkinList()
{
    m_themeFiles = SkinFileNames();
    // Entry 0 stays, as the placeholder when there is no file; the rest are made anew.
    while (Menu_ListThemes.size() > 1) {
        delete Menu_ListThemes.back();
        Menu_ListThemes.pop_back();
    }
    // Names are shown as they are: an ampersand in them marks no shortcut key.
    const auto caption = [](const QString &file) {
        const QString name = SkinReadableName(file);
        QString text = name.isEmpty() ? file : name + QStringLiteral(" (") + file + u')';
        return text.replace(u'&', QStringLiteral("&&"));
    };
    QAction *first = Menu_ListThemes.front();
    first->setText(m_themeFiles.isEmpty() ? themeListCaption() : caption(m_themeFiles.front()));
    first->setEnabled(!m_themeFiles.isEmpty());
    for (qsizetype i = 1; i < m_themeFiles.size(); ++i) {
        QAction *entry = Menu_Theme->addAction(caption(m_themeFiles[i]));
        entry->setObjectName(QStringLiteral("Menu_ListThemes"));
        Menu_ListThemes.push_back(entry);
    }
    for (size_t i = 0; i < Menu_ListThemes.size(); ++i) {
        QAction *entry = Menu_ListThemes[i];
        entry->setCheckable(!m_themeFiles.isEmpty());
        m_group->addAction(entry);
        disconnect(entry, &QAction::triggered, this, nullptr);
        connect(entry, &QAction::triggered, this, [this, i] { Menu_ListThemes_Click(int(i)); });
    }
    markSkinInUse();
}

void ThemeMenu::markSkinInUse()
{
    const QString inUse = SkinFileInUse();
    for (size_t i = 0; i < Menu_ListThemes.size(); ++i)
        Menu_ListThemes[i]->setChecked(qsizetype(i) < m_themeFiles.size()
                                       && m_themeFiles[qsizetype(i)] == inUse);
}

int ThemeMenu::checkedEntry() const
{
    for (size_t i = 0; i < Menu_ListThemes.size(); ++i) {
        if (Menu_ListThemes[i]->isChecked())
            return int(i);
    }
    return -1;
}

QStringList ThemeMenu::captions() const
{
    QStringList captions;
    for (const QAction *entry : Menu_ListThemes)
        captions << entry->text();
    return captions;
}

void ThemeMenu::Menu_ListThemes_Click(int index)
{
    if (!QORVIN_EXPECT(index >= 0 && size_t(index) < Menu_ListThemes.size()))
        return;
    // The placeholder of an empty skin folder names no file.
    if (index >= m_themeFiles.size())
        return;
    const QString &fileName = m_themeFiles[index];
    AttachSkinFile(fileName);
    WriteSkinName(fileName);
    markSkinInUse();
}
