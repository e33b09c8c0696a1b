/*
 * Checks the editor's word lists and its colours, which fall back to built-in defaults when their
 * property lists hold none. The list of coloured words is cached, so a file written behind its
 * back shows only after a clear, while the panel words are read from the file on each call. The
 * colours sit in one shared manager whose setters take a flag for writing the file. Since this
 * state outlives a test, each test sets it up first and puts it back last.
 */
#include "editor/engine/CKeyWorkManager.h"
#include "editor/engine/CWordColorManager.h"
#include "foundation/engine/CPropertyFile.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(CKeyWorkManager, DefaultsAndFiles)
{
    // A file or a cached list left by an earlier test would hide the defaults, so both go before
    // the first read.
    QFile::remove(CPropertyFile::documentsFile("editKeyWordColorFile.plist"));
    QFile::remove(CPropertyFile::documentsFile("editKeyWordFile.plist"));
    CKeyWorkManager::clearColorKeyWords();
    CKeyWorkManager::clearColorObjectKeyWords();

    const QStringList keys = CKeyWorkManager::getColorKeyWords();
    ASSERT_EQ(keys.size(), 37);
    EXPECT_EQ(keys.mid(0, 3), QStringList({"class", "self", "def"}));
    const QStringList objs = CKeyWorkManager::getColorObjectKeyWords();
    ASSERT_EQ(objs.size(), 208);
    EXPECT_EQ(objs.last(), "numpy");
    const QStringList panel = CKeyWorkManager::getEditKeyWords();
    ASSERT_EQ(panel.size(), 35);
    // The quote and backslash entries are the ones a slip in escaping would change.
    EXPECT_EQ(panel.at(6), "\"");
    EXPECT_EQ(panel.at(31), "'''");
    EXPECT_EQ(panel.last(), "\\");

    // An empty array stands for the defaults; a list of one word is taken.
    ASSERT_TRUE(CPropertyFile::writePropertyToFile_andPath(QVariantList{}, "editKeyWordColorFile.plist"));
    CKeyWorkManager::clearColorKeyWords();
    EXPECT_EQ(CKeyWorkManager::getColorKeyWords().size(), 37);
    ASSERT_TRUE(CPropertyFile::writePropertyToFile_andPath(QVariantList{"print"}, "editKeyWordColorFile.plist"));
    EXPECT_EQ(CKeyWorkManager::getColorKeyWords().size(), 37) << "cached until cleared";
    CKeyWorkManager::clearColorKeyWords();
    EXPECT_EQ(CKeyWorkManager::getColorKeyWords(), QStringList{"print"});
    // A change made through the manager is seen at once, with no clear.
    CKeyWorkManager::changeColorKeyWords({"a", "b"});
    EXPECT_EQ(CKeyWorkManager::getColorKeyWords(), QStringList({"a", "b"}));

    // A file that is no property list, and the panel words read each time.
    ASSERT_TRUE(testsupport::writeFile(CPropertyFile::documentsFile("editKeyWordFile.plist"), "not a plist"));
    // A file that cannot be parsed counts as no file: the 35 defaults come back.
    EXPECT_EQ(CKeyWorkManager::getEditKeyWords().size(), 35);
    ASSERT_TRUE(CPropertyFile::writePropertyToFile_andPath(QVariantList{"x", "y"}, "editKeyWordFile.plist"));
    EXPECT_EQ(CKeyWorkManager::getEditKeyWords(), QStringList({"x", "y"}));

    QFile::remove(CPropertyFile::documentsFile("editKeyWordColorFile.plist"));
    QFile::remove(CPropertyFile::documentsFile("editKeyWordFile.plist"));
    CKeyWorkManager::clearColorKeyWords();
}

TEST(CWordColorManager, DefaultsSaveAndReload)
{
    QFile::remove(CWordColorManager::filePath());
    CWordColorManager* m = CWordColorManager::getWordColorManager();
    m->clearAllColor();
    // Saving the switch also makes sure there is a file for the checks below to read.
    m->setIsUseWordcolor(true, true);
    EXPECT_EQ(m->getKeyWordColor(), QColor(0, 122, 255));
    EXPECT_EQ(m->getObjectColor(), QColor(255, 90, 0));
    EXPECT_EQ(m->getDigiterColor(), QColor(255, 20, 147));
    EXPECT_EQ(m->getStringColor(), QColor(113, 153, 0));
    EXPECT_EQ(m->getCommentsColor(), QColor(197, 193, 190));
    EXPECT_EQ(m->getNumTypes(), 5);
    // The five types have indexes 0 to 4; one past the end gives a null name.
    EXPECT_TRUE(m->getIndexName(5).isNull());
    EXPECT_FALSE(m->getIndexName(0).isEmpty());

    // Only the switch is written while no colour is set; plistlib reads it.
    auto keysOfFile = [] {
        // Colours are stored as lists of fractions, so 10 is kept as 10 / 255 and rounds back to
        // 10. Sorting makes the printed order fixed.
        const auto r = testsupport::python(
            "import plistlib,sys\nd=plistlib.load(open(sys.argv[1],'rb'))\n"
            "print(sorted((k, [round(x * 255) for x in v] if isinstance(v, list) else v) for k, v in d.items()))",
            {CWordColorManager::filePath()});
        return QString::fromUtf8(r.out).trimmed();
    };
    EXPECT_EQ(keysOfFile(), "[('isUseWordColor', True)]");

    m->setStringColor(QColor(10, 200, 30), true);
    m->setIsUseWordcolor(false, true);
    EXPECT_EQ(keysOfFile(), "[('StringColor', [10, 200, 30]), ('isUseWordColor', False)]");
    m->setStringColor(QColor(1, 2, 3), false); // not saved
    // Loading drops the unsaved colour and brings back the one in the file.
    m->load();
    EXPECT_EQ(m->getStringColor(), QColor(10, 200, 30));
    EXPECT_FALSE(m->getIsUseWordColor());

    m->clearAllColor();
    // Clearing writes the file by itself, and keeps the switch as it was.
    EXPECT_EQ(keysOfFile(), "[('isUseWordColor', False)]");
    EXPECT_EQ(m->getStringColor(), QColor(113, 153, 0));
    m->setColorByIndex(0, QColor(1, 2, 3), false);
    EXPECT_EQ(m->getIndexColor(0), QColor(1, 2, 3));
    // Index 9 is past the five types; the call only has to return.
    m->setColorByIndex(9, QColor(9, 9, 9), false);
    m->clearAllColor();
    m->setIsUseWordcolor(true, true);
}
