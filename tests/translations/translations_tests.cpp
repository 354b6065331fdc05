#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <vector>

namespace {

struct Message
{
    QString context;
    QString source;
    QString translation;
    QString translationType; // "unfinished", "vanished", "obsolete" or empty
};

std::vector<Message> readCatalogue(const QString &path)
{
    std::vector<Message> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return messages;
    }
    QXmlStreamReader xml(&file);
    QString context;
    Message current;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"name") {
            context = xml.readElementText();
        } else if (xml.name() == u"message") {
            current = Message{context, {}, {}, {}};
        } else if (xml.name() == u"source") {
            current.source = xml.readElementText();
        } else if (xml.name() == u"translation") {
            current.translationType = xml.attributes().value(QStringLiteral("type")).toString();
            current.translation = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            messages.push_back(current);
        }
    }
    EXPECT_FALSE(xml.hasError()) << path.toStdString() << ": " << xml.errorString().toStdString();
    return messages;
}

// The placeholders a text uses, as a set ("%1", "%2", "%n", "%L1").
QSet<QString> placeholders(const QString &text)
{
    static const QRegularExpression form(QStringLiteral(R"(%L?(?:\d{1,2}|n))"));
    QSet<QString> found;
    for (const QRegularExpressionMatch &m : form.globalMatch(text))
        found.insert(m.captured());
    return found;
}

struct Catalogue
{
    const char *tsFile;     // under translations/
    const char *sourceDirs; // ':'-separated, under the source folder
};

const Catalogue Catalogues[] = {
    {"qorvinmon_en.ts", "monitor"},
    {"ctlregfix_en.ts", "ctlregfix"},
    {"qorvinmon_notice_en.ts", "notice"},
};

QString catalogueText(const Message &m)
{
    return QStringLiteral("[%1] %2").arg(m.context, m.source);
}

TEST(TranslationsTest, EveryTextHasAFinishedTranslationWithTheSamePlaceholders)
{
    for (const Catalogue &c : Catalogues) {
        SCOPED_TRACE(c.tsFile);
        const QString path = QStringLiteral(QORVIN_SOURCE_DIR "/translations/") + c.tsFile;
        for (const Message &m : readCatalogue(path)) {
            SCOPED_TRACE(catalogueText(m).toStdString());
            EXPECT_TRUE(m.translationType.isEmpty())
                << "translation is " << m.translationType.toStdString();
            EXPECT_FALSE(m.translation.trimmed().isEmpty());
            EXPECT_EQ(placeholders(m.source), placeholders(m.translation));
        }
    }
}

TEST(TranslationsTest, CataloguesHoldEveryTextOfTheSources)
{
    for (const Catalogue &c : Catalogues) {
        SCOPED_TRACE(c.tsFile);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString committed = QStringLiteral(QORVIN_SOURCE_DIR "/translations/") + c.tsFile;
        const QString copy = dir.filePath(QString::fromLatin1(c.tsFile));
        ASSERT_TRUE(QFile::copy(committed, copy));
        QStringList arguments{QStringLiteral("-no-obsolete"), QStringLiteral("-locations"),
                              QStringLiteral("none"), QStringLiteral("-silent")};
        for (const QString &sub : QString::fromLatin1(c.sourceDirs).split(u':'))
            arguments << QStringLiteral(QORVIN_SOURCE_DIR "/") + sub;
        arguments << QStringLiteral("-ts") << copy;
        QProcess lupdate;
        lupdate.start(QStringLiteral(QORVIN_LUPDATE), arguments);
        ASSERT_TRUE(lupdate.waitForFinished(120'000));
        ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAllStandardError().toStdString();

        QSet<QString> known;
        for (const Message &m : readCatalogue(committed))
            known.insert(catalogueText(m));
        for (const Message &m : readCatalogue(copy)) {
            EXPECT_TRUE(known.contains(catalogueText(m)))
                << "not in translations/" << c.tsFile << " (run the update_translations "
                << "target and translate it): " << catalogueText(m).toStdString();
        }
    }
}

} // namespace
