#pragma once

#include <QObject>
#include <QStringList>
#include <vector>

class QAction;
class QActionGroup;
class QMenu;
class QMenuBar;

// The theme menu: an entry per skin file of the skin folder, which attaches that skin and
// stores its name; a disabled placeholder while the folder holds no file. An entry shows
// the skin's readable name with its file name (the file name alone for a skin that gives
// none), and the skin in use carries a check mark.
class ThemeMenu final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThemeMenu)

public:
    // Adds the menu, with its placeholder only, to `menuBar`.
    explicit ThemeMenu(QMenuBar &menuBar);

    // Fills the menu with the skin folder's files, as they are now.
    void SkinList();
    void Menu_ListThemes_Click(int index);
    // The entries' captions, in menu order.
    QStringList captions() const;
    // The entry of the skin in use, -1 when no entry is.
    int checkedEntry() const;

private:
    void markSkinInUse();

    QMenu *Menu_Theme = nullptr;
    QActionGroup *m_group = nullptr;
    std::vector<QAction *> Menu_ListThemes;
    QStringList m_themeFiles; // the file each entry stands for, by index
};
