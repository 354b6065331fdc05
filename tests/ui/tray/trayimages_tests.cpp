/*
 * Checks the built-in tray pictures by size and by how much of them is visible, without comparing
 * exact pixels. An index outside the valid range must give a null icon.
 */
#include "ui/tray/trayimages.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// Counts pixels with any alpha above zero, so faint edge pixels count too.
int opaquePixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) != 0;
    return count;
}

TEST(TrayImagesTest, PicturesHaveTheirSizesAndLooks)
{
    const QIcon program = TrayPicture(TrayPictureIndex::Program);
    ASSERT_FALSE(program.availableSizes().isEmpty());
    EXPECT_EQ(program.availableSizes().first(), QSize(32, 32));
    EXPECT_TRUE(program.availableSizes().contains(QSize(16, 16)));
    // More than 512 of 1024 pixels must be visible; for the envelope below it is more than 85 of
    // 256.
    EXPECT_GT(opaquePixels(program.pixmap(32).toImage()), 32 * 32 / 2);

    const QIcon transparent = TrayPicture(TrayPictureIndex::Transparent);
    EXPECT_EQ(transparent.availableSizes(), QList<QSize>{QSize(16, 16)});
    EXPECT_EQ(opaquePixels(transparent.pixmap(16).toImage()), 0);

    const QIcon envelope = TrayPicture(TrayPictureIndex::Envelope);
    EXPECT_EQ(envelope.availableSizes(), QList<QSize>{QSize(16, 16)});
    EXPECT_GT(opaquePixels(envelope.pixmap(16).toImage()), 16 * 16 / 3);

    // One step outside the range at either end: below the first index, and Count itself.
    EXPECT_TRUE(TrayPicture(-1).isNull());
    EXPECT_TRUE(TrayPicture(TrayPictureIndex::Count).isNull());
}

} // namespace
