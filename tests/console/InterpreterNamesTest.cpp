// Completion offers the modules that the interpreter running the scripts
// has: the names come from that interpreter itself.
#include "console/engine/CInterpreterNames.h"
#include "editor/engine/CKeyWorkManager.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(InterpreterNames, TheInterpreterNamesItsModulesBuiltinsAndTheAppsFolders)
{
    QTemporaryDir extra;
    ASSERT_TRUE(extra.isValid());
    // list() names a module by its file name without .py, so this file has to turn up as
    // mine_helper.
    ASSERT_TRUE(testsupport::writeFile(extra.filePath(QStringLiteral("mine_helper.py")), "x = 1\n"));
    QString error;
    const std::optional<QSet<QString>> names = CInterpreterNames::list({extra.path()}, &error);
    ASSERT_TRUE(names) << error.toStdString();
    // print and range are builtins, not modules: the one set has to hold both kinds.
    for (const char* present : {"os", "math", "json", "sys", "_thread", "numpy", "print", "range", "mine_helper"})
        EXPECT_TRUE(names->contains(QString::fromLatin1(present))) << present;
    // Gone from Python 3.11, or never on Linux.
    for (const char* absent : {"macpath", "msvcrt", "winreg", "winsound", "msilib", "fpectl", "formatter",
                               "parser", "symbol", "_dummy_thread", "dummy_threading"})
        EXPECT_FALSE(names->contains(QString::fromLatin1(absent))) << absent;
}

TEST(InterpreterNames, CompletionDropsOnlyTheBuiltInModuleNamesTheInterpreterLacks)
{
    const QStringList words{"macpath", "math", "msvcrt", "exec", "__init__", "myOwnWord", "numpy", "winreg"};
    // Without an answer from the interpreter every word stays.
    CKeyWorkManager::setInterpreterNamesLister({});
    EXPECT_EQ(CKeyWorkManager::offeredObjectWords(words), words);
    // A lister that runs but yields no set counts the same as no lister, and nothing is filtered.
    CKeyWorkManager::setInterpreterNamesLister([] { return std::optional<QSet<QString>>(); });
    EXPECT_EQ(CKeyWorkManager::offeredObjectWords(words), words);

    int asked = 0;
    CKeyWorkManager::setInterpreterNamesLister([&asked] {
        ++asked;
        return CInterpreterNames::list({});
    });
    // macpath, msvcrt and winreg go, and the other five of the eight words keep their order.
    // myOwnWord stays because a word that is no known module name is not checked against the
    // interpreter.
    EXPECT_EQ(CKeyWorkManager::offeredObjectWords(words),
              (QStringList{"math", "exec", "__init__", "myOwnWord", "numpy"}));
    // The second call has to reuse the first answer, so asked stays at 1.
    CKeyWorkManager::offeredObjectWords(words);
    EXPECT_EQ(asked, 1);
    // The lister is static state that outlives the test and refers to the local asked, so it is
    // removed before the test returns.
    CKeyWorkManager::setInterpreterNamesLister({});
}
