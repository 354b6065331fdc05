#include "formmain.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include "clippedtexts.h"

// The tool's window shows its button, its note and every note that replaces it whole, at
// scale 1 and at QT_SCALE_FACTOR=2 (the second registration sets it).

namespace {

TEST(ToolWholeTexts, ButtonAndEveryNote)
{
    FormMain form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(ClippedTexts::Find(&form), QStringList());
    // A pass without wine or without a prefix shows another note in the same place.
    form.Command1_Click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(form.LBState->text().isEmpty());
    EXPECT_EQ(ClippedTexts::Find(&form), QStringList());
}

} // namespace
