// The editor's copies written by a process killed half-way: the recovery
// copy kept at a quit, its restore beside the file, and a text saved as a
// copy beside its file. The files there before stay whole, nothing appears
// under a final name, and only whole recovery copies are offered back.
#include "editor/text/CCodeDocument.h"
#include "editor/text/CTextRecovery.h"
#include "platform/core/PartialFile.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextDocument>

#include <functional>

#include <gtest/gtest.h>

namespace {

constexpr qint64 kSize = qint64(4) << 20;

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// What a killed write may leave beside the files: temporary files only.
void expectOnlyPartials(QStringList left)
{
    for (const QString& name : std::as_const(left))
        EXPECT_TRUE(platform::PartialFile::isPartialName(QFile::encodeName(name))) << name.toStdString();
}

class CopiesKilledHalfWay : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::resetHome();
        folder = dir.path() + QStringLiteral("/code");
        path = folder + QStringLiteral("/big.py");
        ASSERT_TRUE(testsupport::writeFile(path, "x = 1\n"));
    }

    QTemporaryDir dir;
    QString folder;
    QString path;
};

TEST_F(CopiesKilledHalfWay, ARecoveryCopyAndItsRestore)
{
    const QByteArray big(kSize, 'r');
    // A copy kept at an earlier end.
    ASSERT_FALSE(CTextRecovery::keep(path, "y = 2\n").isEmpty());
    ASSERT_EQ(CTextRecovery::entries().size(), 1);
    const CTextRecovery::Entry earlier = CTextRecovery::entries().first();

    // The end of a later run, killed while it keeps a long text.
    ASSERT_TRUE(testsupport::killedAtFileSize(kSize / 2, [&] { return !CTextRecovery::keep(path, big).isEmpty(); }));
    QList<CTextRecovery::Entry> offered = CTextRecovery::entries();
    ASSERT_EQ(offered.size(), 1) << "a copy cut short is offered back";
    EXPECT_EQ(offered.first().copy, earlier.copy);
    EXPECT_EQ(offered.first().bytes, "y = 2\n");
    QStringList left = entriesOf(CTextRecovery::folder());
    left.removeAll(QFileInfo(earlier.copy).fileName());
    expectOnlyPartials(left);

    // The long text kept whole, then its restore killed half-way: the file
    // and the copy stay, and no restored file appears.
    ASSERT_TRUE(CTextRecovery::discard(earlier));
    ASSERT_FALSE(CTextRecovery::keep(path, big).isEmpty());
    offered = CTextRecovery::entries();
    ASSERT_EQ(offered.size(), 1);
    const CTextRecovery::Entry kept = offered.first();
    ASSERT_TRUE(testsupport::killedAtFileSize(kSize / 2, [&] { return !CTextRecovery::restore(kept, folder).isEmpty(); }));
    EXPECT_EQ(testsupport::readFile(path), "x = 1\n");
    offered = CTextRecovery::entries();
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(offered.first().copy, kept.copy);
    EXPECT_TRUE(offered.first().bytes == big);
    left = entriesOf(folder);
    left.removeAll(QStringLiteral("big.py"));
    expectOnlyPartials(left);

    // A restore that runs to its end writes the whole text.
    const QString restored = CTextRecovery::restore(kept, folder);
    EXPECT_EQ(restored, folder + QStringLiteral("/big (recovered).py"));
    EXPECT_TRUE(testsupport::readFile(restored) == big);
    EXPECT_TRUE(CTextRecovery::entries().isEmpty());
}

TEST_F(CopiesKilledHalfWay, ATextSavedAsACopy)
{
    const QString earlierCopy = folder + QStringLiteral("/big copy.py");
    ASSERT_TRUE(testsupport::writeFile(earlierCopy, "earlier copy\n"));
    QTextDocument text;
    const QString mine = QString(kSize, QLatin1Char('m'));
    CCodeDocument document(path, &text, [&mine] { return mine; });

    ASSERT_TRUE(testsupport::killedAtFileSize(kSize / 2, [&] { return !document.saveCopy().isEmpty(); }));
    EXPECT_EQ(testsupport::readFile(path), "x = 1\n");
    EXPECT_EQ(testsupport::readFile(earlierCopy), "earlier copy\n");
    QStringList left = entriesOf(folder);
    left.removeAll(QStringLiteral("big.py"));
    left.removeAll(QStringLiteral("big copy.py"));
    expectOnlyPartials(left);

    // A copy has its file's mode, as a copy the user made would.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const QString copy = document.saveCopy();
    EXPECT_EQ(copy, folder + QStringLiteral("/big copy 2.py"));
    EXPECT_TRUE(testsupport::readFile(copy) == mine.toUtf8());
    EXPECT_EQ(QFile::permissions(copy), QFile::permissions(path));
}

} // namespace
