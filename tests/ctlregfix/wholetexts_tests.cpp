#include "formmain.h"

#include <QLabel>
#include <QTest>
#include <QTranslator>
#include <gtest/gtest.h>

#include "clippedtexts.h"

// The tool's window shows its button, its note and every note that replaces it whole, at
// scale 1 and at QT_SCALE_FACTOR=2 (the second registration sets it).

namespace {

class ToolWholeTexts : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        if (GetParam()) {
            ASSERT_TRUE(m_english.load(QStringLiteral(":/i18n/ctlregfix_en.qm")));
            QCoreApplication::installTranslator(&m_english);
        }
    }
    void TearDown() override { QCoreApplication::removeTranslator(&m_english); }

private:
    QTranslator m_english;
};

TEST_P(ToolWholeTexts, ButtonAndEveryNote)
{
    FormMain form;
    if (GetParam()) {
        EXPECT_EQ(form.Command1->text(), QStringLiteral("Patch"));
    }
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(ClippedTexts::Find(&form), QStringList());
    // A pass without wine or without a prefix shows another note in the same place.
    form.Command1_Click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(form.LBState->text().isEmpty());
    EXPECT_EQ(ClippedTexts::Find(&form), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Languages, ToolWholeTexts, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "English" : "Chinese";
                         });

} // namespace
