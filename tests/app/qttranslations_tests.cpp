#include "app/qttranslations.h"
#include "ui/dialogs/formserveredit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QTranslator>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Qt's texts in the locale's language, or in Simplified Chinese where Qt has none for it
// or where they would be English among the program's Chinese captions.
struct LocaleCase
{
    const char *name;
    QLocale locale;
    QString ok;
    QString cancel;
};

void PrintTo(const LocaleCase &c, std::ostream *os)
{
    *os << c.name;
}

class QtTranslationsTest : public ::testing::TestWithParam<LocaleCase>
{
protected:
    void TearDown() override
    {
        for (QTranslator *translator : qApp->findChildren<QTranslator *>()) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }
};

// The texts of the buttons of the delete question, which is answered with "Cancel".
QStringList deleteQuestionButtons()
{
    FormServerEdit dialog(ServerListLoader{});
    QStringList texts;
    QTimer watcher;
    watcher.setInterval(10);
    QObject::connect(&watcher, &QTimer::timeout, [&texts] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        for (QAbstractButton *button : box->buttons())
            texts << button->text();
        texts.sort();
        box->button(QMessageBox::Cancel)->click();
    });
    watcher.start();
    dialog.CmdDel_Click();
    return texts;
}

TEST_P(QtTranslationsTest, DeleteQuestionButtonsAndTextBoxMenu)
{
    const LocaleCase &c = GetParam();
    ASSERT_TRUE(LoadQtTranslations(*qApp, c.locale));
    QStringList expected{c.ok, c.cancel};
    expected.sort();
    EXPECT_EQ(deleteQuestionButtons(), expected);

    // A text box's own menu speaks the same language as the buttons.
    QLineEdit box;
    std::unique_ptr<QMenu> menu(box.createStandardContextMenu());
    QStringList entries;
    for (const QAction *action : menu->actions())
        entries << action->text();
    EXPECT_FALSE(entries.join(u'|').contains(QStringLiteral("Select All")))
        << entries.join(u'|').toStdString();
}

const LocaleCase cases[] = {
    {"C", QLocale::c(), QStringLiteral("确定"), QStringLiteral("取消")},
    {"English", QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("确定"),
     QStringLiteral("取消")},
    {"SimplifiedChinese", QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("确定"),
     QStringLiteral("取消")},
    // Qt has a catalogue for German: its own texts, not the fallback.
    {"German", QLocale(QLocale::German, QLocale::Germany), QStringLiteral("OK"),
     QStringLiteral("Abbrechen")},
    // Qt has none for Swahili.
    {"Swahili", QLocale(QLocale::Swahili, QLocale::Kenya), QStringLiteral("确定"),
     QStringLiteral("取消")},
};

INSTANTIATE_TEST_SUITE_P(Locales, QtTranslationsTest, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<LocaleCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
