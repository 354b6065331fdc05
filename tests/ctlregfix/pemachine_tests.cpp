/*
 * Checks that ReadPeMachine returns the machine field of a well-formed PE image and nothing for a
 * file that is cut, malformed or missing. MachineOf writes the given bytes to one scratch file,
 * overwriting the previous content, and reads the result back through the function under test.
 */
#include "pemachine.h"
#include "toolsetup.h"

#include <QFile>

namespace {

class PeMachineTest : public ToolSetup
{
protected:
    std::optional<quint16> MachineOf(const QByteArray &content)
    {
        const QString path = ScratchDir() + QStringLiteral("/image.ocx");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        return ReadPeMachine(path);
    }
};

TEST_F(PeMachineTest, ReadsTheMachineOfPeImagesOnly)
{
    const QByteArray i386 = PeImage(0x014c);
    QByteArray peOffsetPastTheEnd = i386;
    // These are the low bytes of the little-endian PE offset, which becomes 0xffff in an image of
    // 0x180 bytes.
    peOffsetPastTheEnd[0x3c] = char(0xff);
    peOffsetPastTheEnd[0x3d] = char(0xff);
    QByteArray noPeSignature = i386;
    noPeSignature[0x80] = 'X';

    EXPECT_EQ(MachineOf(i386), quint16(0x014c));
    EXPECT_EQ(MachineOf(PeImage(0x8664)), quint16(0x8664));
    // 0x84 bytes keep the signature at 0x80 to 0x83 but end just before the machine field.
    EXPECT_EQ(MachineOf(i386.left(0x84)), std::nullopt) << "cut inside the PE header";
    EXPECT_EQ(MachineOf(QByteArray("MZ")), std::nullopt) << "cut inside the DOS header";
    EXPECT_EQ(MachineOf(QByteArray()), std::nullopt);
    EXPECT_EQ(MachineOf(QByteArray(0x100, 'x')), std::nullopt);
    EXPECT_EQ(MachineOf(peOffsetPastTheEnd), std::nullopt);
    EXPECT_EQ(MachineOf(noPeSignature), std::nullopt);
    EXPECT_EQ(ReadPeMachine(ScratchDir() + QStringLiteral("/missing.ocx")), std::nullopt);
}

} // namespace
