// Writers of a user's file killed half-way: the old content stays under the
// final name, and what the killed run wrote is at most one partial entry.
#include "platform/core/AtomicFile.h"
#include "platform/core/PartialFile.h"
#include "platform/core/PropertyList.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace {

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

TEST(AtomicFile, AWriterKilledHalfWayLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/file");
    const QString fresh = dir.path() + QStringLiteral("/new");
    const QByteArray old("the old content\n");
    constexpr qint64 kSize = qint64(8) << 20;
    const QByteArray bytes(kSize, 'n');
    const struct {
        const char* what;
        std::function<bool()> writer;
        QString target;
        bool existed;
    } writers[] = {
        // The editor's and the notes' saves.
        {"a file replaced", [&] { return platform::AtomicFile::write(path, bytes); }, path, true},
        {"a settings file", [&] { return platform::PropertyList::writeFile(QVariantMap{{"data", bytes}}, path); }, path, true},
        {"a new file", [&] { return platform::AtomicFile::writeNew(fresh, bytes) == platform::AtomicFile::NewResult::Written; }, fresh, false},
    };
    for (const auto& w : writers) {
        SCOPED_TRACE(w.what);
        for (const QString& n : entriesOf(dir.path()))
            QFile::remove(dir.path() + QLatin1Char('/') + n);
        ASSERT_TRUE(testsupport::writeFile(path, old));
        ASSERT_TRUE(testsupport::killedAtFileSize(kSize / 2, w.writer));
        if (w.existed)
            EXPECT_EQ(testsupport::readFile(w.target), old);
        else
            EXPECT_FALSE(QFileInfo::exists(w.target));
        // A temporary file without a name (where the system has them) leaves nothing.
        QStringList left = entriesOf(dir.path());
        left.removeAll(QStringLiteral("file"));
        ASSERT_LE(left.size(), w.existed ? 1 : 0) << left.join(' ').toStdString();
        for (const QString& n : left) {
            EXPECT_TRUE(platform::PartialFile::isPartialName(QFile::encodeName(n))) << n.toStdString();
            EXPECT_EQ(QFileInfo(dir.path() + QLatin1Char('/') + n).size(), kSize / 2);
        }
    }
}
