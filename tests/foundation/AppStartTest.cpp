#include "foundation/engine/CLanguageManager.h"
#include "foundation/engine/CSetAsideFiles.h"
#include "app/CUpdateNewVersionDo.h"
#include "platform/core/PropertyList.h"
#include "tests/support/ControlledApp.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

#include <csignal>

namespace {

// Starts the real executable offscreen in its own home; returns once it is up.
bool startApp(QProcess& app, const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("TARNVEL_HOME");
    app.setProcessEnvironment(env);
    app.start(testsupport::appPath(), {"--home", home, "--device", "phone"});
    return app.waitForStarted(testsupport::kHangGuardMs);
}

} // namespace

TEST(AppStart, CreatesSettingsAndQuitsCleanlyOnSigterm)
{
    QTemporaryDir home;
    QProcess app;
    ASSERT_TRUE(startApp(app, home.path()));
    const QString global = home.path() + "/Documents/global.plist";
    // The first launch's work is done once the settings carry its version mark.
    ASSERT_TRUE(testsupport::waitFor([&] {
        const std::optional<QVariant> settings = platform::PropertyList::readFile(global);
        return settings && settings->toMap().value("newVersionUpdate").toInt() == CUpdateNewVersionDo::kDataVersion;
    })) << app.readAllStandardError().constData();
    const auto r = testsupport::python("import plistlib,sys;d=plistlib.load(open(sys.argv[1],'rb'));print(d['textFont'],d['consoleType'])",
                                       {global});
    // A new installation starts in the built-in theme: code font 15 on a phone.
    EXPECT_EQ(r.out.trimmed(), QByteArray("15 2"));
    ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
    ASSERT_TRUE(app.waitForFinished(testsupport::kHangGuardMs));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
}

// Started with a soft descriptor limit below the hard one, the app raises it
// to the hard one.
TEST(AppStart, RaisesItsDescriptorLimitToTheHardOne)
{
    QTemporaryDir home;
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("TARNVEL_HOME");
    app.setProcessEnvironment(env);
    app.start(QStringLiteral("prlimit"), {"--nofile=256:4096", testsupport::appPath(), "--home", home.path(), "--device", "phone"});
    ASSERT_TRUE(app.waitForStarted(testsupport::kHangGuardMs));
    const QString global = home.path() + "/Documents/global.plist";
    ASSERT_TRUE(testsupport::waitFor([&] { return QFile::exists(global); })) << app.readAllStandardError().constData();
    QFile limits(QStringLiteral("/proc/%1/limits").arg(app.processId()));
    ASSERT_TRUE(limits.open(QIODevice::ReadOnly));
    QByteArray line;
    for (const QByteArray& each : limits.readAll().split('\n'))
        if (each.startsWith("Max open files"))
            line = each.simplified();
    EXPECT_EQ(line, QByteArray("Max open files 4096 4096 files"));
    ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
    ASSERT_TRUE(app.waitForFinished(testsupport::kHangGuardMs));
    EXPECT_EQ(app.exitCode(), 0);
}

TEST(AppStart, StartsWithATruncatedSettingsFile)
{
    QTemporaryDir home;
    QDir().mkpath(home.path() + "/Documents");
    testsupport::writeFile(home.path() + "/Documents/global.plist", QByteArray("bplist00\x01\x02\x03", 11));
    QProcess app;
    ASSERT_TRUE(startApp(app, home.path()));
    // The version check rewrites the record once the app is up: defaults
    // replaced the bad file and it is still running.
    const QString global = home.path() + "/Documents/global.plist";
    ASSERT_TRUE(testsupport::waitFor([&] { return testsupport::readFile(global).size() > 100; }));
    EXPECT_EQ(app.state(), QProcess::Running);
    // The quit signals are caught before the settings are read: a SIGTERM
    // now waits for the event loop and quits it.
    ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
    ASSERT_TRUE(app.waitForFinished(testsupport::kHangGuardMs));
    EXPECT_EQ(app.exitCode(), 0);
}

namespace {

// The settings and data files the app reads while it starts, with the kind
// of top object each must hold.
const QList<QPair<QString, QMetaType::Type>> kFilesReadAtStart = {
    {"global.plist", QMetaType::QVariantMap},
    {"globaltabbars.plist", QMetaType::QVariantList},
    {"skin.plist", QMetaType::QVariantMap},
    {"color/wordcolor.plist", QMetaType::QVariantMap},
    {"bookmarkdata.plist", QMetaType::QVariantMap},
    {"ko_keyboard_keys.plist", QMetaType::QVariantList},
    {"editKeyWordColorFile.plist", QMetaType::QVariantList},
    {"editKeyWordObjectFile.plist", QMetaType::QVariantList},
};

// {"\u0000": "default"} as a binary list of 72 bytes (4-byte offsets and
// references), the key in UTF-16.
QByteArray nulKeyList()
{
    const auto be32 = [](quint32 v) {
        QByteArray b;
        for (int shift = 24; shift >= 0; shift -= 8)
            b += char(v >> shift);
        return b;
    };
    const QByteArray objects = "bplist00" + ('\xD1' + be32(1) + be32(2)) + QByteArray("\x61\x00\x00", 3) + "\x57" "default";
    return objects + be32(8) + be32(17) + be32(20) + QByteArray(6, '\0') + "\x04\x04" + QByteArray(4, '\0') + be32(3)
         + QByteArray(8, '\0') + QByteArray(4, '\0') + be32(quint32(objects.size()));
}

// Where the file (relative to the documents folder) was set aside, relative
// to the home folder.
QStringList setAsideNames(const QString& home, const QString& file)
{
    const QFileInfo info(home + "/Documents/" + file);
    const QString folder = QFileInfo(file).path() == "." ? QString() : QFileInfo(file).path() + "/";
    QStringList out;
    for (const QString& name : info.dir().entryList({info.fileName() + ".unreadable-*"}, QDir::Files | QDir::System))
        out << "Documents/" + folder + name;
    return out;
}

} // namespace

// Each file the app reads at start, damaged in turn: the app starts, the
// file is kept byte for byte under a dated name, and one notice names it.
TEST(AppStart, DamagedSettingsFilesAreKeptAsideWithOneNotice)
{
    CLanguageManager::setGlobalLanguageType(2);
    const QByteArray valid = *platform::PropertyList::serialize(QVariantMap{{"textFont", 30}, {"words", QVariantList{"a", "b", "c"}}});
    const QList<QPair<const char*, QByteArray>> damages = {
        {"garbage", QByteArray("\x00\xffnot a property list", 22)},
        {"cut short", valid.left(valid.size() / 2)},
        {"an array holding itself", QByteArray("bplist00\xA1\x00\x08", 11) + QByteArray(6, '\0') + QByteArray("\x01\x01", 2)
                                        + QByteArray(7, '\0') + '\x01' + QByteArray(8, '\0') + QByteArray(7, '\0') + '\x0A'},
    };
    ASSERT_FALSE(platform::PropertyList::parse(damages[2].second));
    const QByteArray nulKey = nulKeyList();
    ASSERT_EQ(nulKey.size(), 72);
    ASSERT_TRUE(platform::PropertyList::parse(nulKey));

    struct Case {
        QString what;
        QList<QPair<QString, QByteArray>> files;
        QStringList setAside; // the files expected to be set aside
    };
    QList<Case> cases;
    for (qsizetype i = 0; i < kFilesReadAtStart.size(); ++i) {
        const auto& [file, type] = kFilesReadAtStart[i];
        const auto& [damage, bytes] = damages[i % damages.size()];
        cases.append({file + ", " + damage, {{file, bytes}}, {file}});
        // A key holding U+0000 reads; a list of that shape is still refused
        // where an array belongs.
        if (i < 4)
            cases.append({file + ", a key holding U+0000", {{file, nulKey}},
                          type == QMetaType::QVariantMap ? QStringList() : QStringList{file}});
    }
    Case all{"every file at once", {}, {}};
    for (const auto& [file, type] : kFilesReadAtStart) {
        all.files.append({file, damages[0].second});
        all.setAside << file;
    }
    cases.append(all);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        QTemporaryDir home;
        for (const auto& [file, bytes] : c.files)
            ASSERT_TRUE(testsupport::writeFile(home.path() + "/Documents/" + file, bytes));
        ControlledApp app(home.path());
        ASSERT_TRUE(app.start());
        // Started: the first launch marks the settings with its version.
        ASSERT_TRUE(testsupport::waitFor([&] {
            const std::optional<QVariant> settings = platform::PropertyList::readFile(home.path() + "/Documents/global.plist");
            return settings && settings->toMap().value("newVersionUpdate").toInt() == CUpdateNewVersionDo::kDataVersion;
        }));
        QStringList names;
        for (const auto& [file, bytes] : c.files) {
            const QStringList aside = setAsideNames(home.path(), file);
            if (!c.setAside.contains(file)) {
                // Read and kept (the app may have written it again since).
                EXPECT_TRUE(aside.isEmpty()) << file.toStdString();
                const auto kept = platform::PropertyList::readFile(home.path() + "/Documents/" + file);
                EXPECT_TRUE(kept && kept->typeId() == QMetaType::QVariantMap) << file.toStdString();
                continue;
            }
            ASSERT_EQ(aside.size(), 1) << file.toStdString();
            EXPECT_EQ(testsupport::readFile(home.path() + "/" + aside[0]), bytes) << file.toStdString();
            names << aside[0];
        }
        if (!names.isEmpty()) {
            // One notice names every file set aside (in the order they were read).
            QString shown;
            EXPECT_TRUE(testsupport::waitFor([&] { return !(shown = app.ask("message")).isEmpty(); }));
            shown.remove(QChar(0x200B));
            const QString expected = CSetAsideFiles::noticeText(names);
            for (const QString& name : names)
                EXPECT_TRUE(shown.contains('"' + name + '"')) << shown.toStdString();
            EXPECT_EQ(shown.size(), QString(expected).remove(QChar(0x200B)).size()) << shown.toStdString();
            EXPECT_EQ(app.ask("tap " + CLanguageManager::getGlobalValueByKey(QStringLiteral("Ok"))), "ok");
            EXPECT_TRUE(testsupport::waitFor([&] { return app.ask("message").isEmpty(); }));
        }
        EXPECT_TRUE(app.running());
        EXPECT_TRUE(app.quit());
    }
}
