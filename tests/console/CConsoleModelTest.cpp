// What the console screen keeps beside its text: the session's start and
// stop, the save-as-script request, the script's file name and its writing.
#include "console/engine/CConsoleModel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(CConsoleModelTest, StartsAndStopsTheSessionOnce)
{
    CConsoleModel model;
    EXPECT_FALSE(model.isStarted());
    // True marks the call that changes the state: a stop before any start gives false, and so does
    // repeating a start or a stop.
    EXPECT_FALSE(model.stop());
    EXPECT_TRUE(model.start());
    EXPECT_FALSE(model.start());
    EXPECT_TRUE(model.isStarted());
    EXPECT_TRUE(model.stop());
    EXPECT_FALSE(model.stop());
}

TEST(CConsoleModelTest, ASelectionIsSavedOnceAndTheWholeTextAsOftenAsAsked)
{
    CConsoleModel model;
    EXPECT_EQ(model.takeSaveRequest().purpose, CConsoleModel::kSaveNone);

    model.askToSaveSelection(QStringLiteral("print(1)"));
    EXPECT_EQ(model.savePurpose(), CConsoleModel::kSaveSelection);
    CConsoleModel::SaveRequest request = model.takeSaveRequest();
    EXPECT_EQ(request.purpose, CConsoleModel::kSaveSelection);
    EXPECT_EQ(request.selection, QStringLiteral("print(1)"));
    // Taking a request uses up its text but not its purpose. The second take still says
    // kSaveSelection with an empty selection, so the purpose alone does not show that there is
    // text to save.
    request = model.takeSaveRequest();
    EXPECT_EQ(request.purpose, CConsoleModel::kSaveSelection);
    EXPECT_TRUE(request.selection.isEmpty());

    // This replaces the selection purpose left over from above, and taking it does not reset it.
    model.askToSaveWholeText();
    EXPECT_EQ(model.takeSaveRequest().purpose, CConsoleModel::kSaveWholeText);
    EXPECT_EQ(model.takeSaveRequest().purpose, CConsoleModel::kSaveWholeText);
}

TEST(CConsoleModelTest, ScriptNamesAreBareNamesWithAnExtension)
{
    struct Case {
        const char* typed;
        const char* expected; // null: refused
    };
    // Outer blanks are trimmed before the extension is considered: "  demo  " becomes "demo.py",
    // while "notes.txt" keeps its own. A path is refused whole, so "a/b" is not cut down to "b".
    const Case cases[] = {
        {"demo", "demo.py"},        {"  demo  ", "demo.py"},  {"notes.txt", "notes.txt"},
        {"", "untitled7.py"},       {"   ", "untitled7.py"},  {"a/b", nullptr},
        {"../up", nullptr},         {".", nullptr},           {"..", nullptr},
        {"名字", "名字.py"},
    };
    for (const Case& c : cases) {
        int asked = 0;
        // The callback supplies a bare name, which gets its extension like a typed one:
        // "untitled7" becomes "untitled7.py". Counting its calls shows whether a name was taken.
        const std::optional<QString> name = CConsoleModel::scriptFileName(QString::fromUtf8(c.typed), [&] {
            ++asked;
            return QStringLiteral("untitled7");
        });
        SCOPED_TRACE(c.typed);
        if (!c.expected) {
            EXPECT_FALSE(name.has_value());
            continue;
        }
        // The assertion ends the test here if the name was refused, since reading an empty
        // optional below would be undefined.
        ASSERT_TRUE(name.has_value());
        EXPECT_EQ(*name, QString::fromUtf8(c.expected));
        // A new untitled name is taken only when one is needed.
        EXPECT_EQ(asked, QString::fromUtf8(c.typed).trimmed().isEmpty() ? 1 : 0);
    }
}

TEST(CConsoleModelTest, AScriptIsWrittenOnlyWhereNoneIs)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("s.py"));
    EXPECT_EQ(CConsoleModel::writeScript(path, QStringLiteral("print('é')\n")), CConsoleModel::WriteResult::Written);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The one character é is stored as the two UTF-8 bytes C3 A9, with no byte order mark before
    // the text.
    EXPECT_EQ(written.readAll(), QByteArray("print('\xc3\xa9')\n"));
    // The same QFile is opened again below, and open() fails on a file that is still open.
    written.close();

    EXPECT_EQ(CConsoleModel::writeScript(path, QStringLiteral("other")), CConsoleModel::WriteResult::Exists);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("print('\xc3\xa9')\n"));
    written.close();

    // A folder that is not there: nothing is written, nothing left behind.
    const QString missing = dir.filePath(QStringLiteral("none/s.py"));
    EXPECT_EQ(CConsoleModel::writeScript(missing, QStringLiteral("x")), CConsoleModel::WriteResult::Failed);
    // QDir::Hidden makes the listing include dot files, so a hidden leftover would show up too.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("s.py")});
}

} // namespace
