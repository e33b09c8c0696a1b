// The MD5 page: the digest of the typed text, copying it, and what sharing
// hands over.
#include "appearance/CCopyLabel.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CScreenRegistry.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "platform/widgets/Button.h"
#include "tests/support/ScreenWindow.h"
#include "tests/support/TestSupport.h"
#include "tools/CNameController.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Takes the MD5 page through one session: opened through the shell, asked for results before there
// are any, fed several texts, then shared and copied. The steps share one page and the clipboard,
// so their order matters: the checks without a result must precede the first digest. md5Text looks
// up the expected labels in the language set at the start.
QString md5Text(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}

TEST(CNameController, DigestCopyAndShareText)
{
    CGlobals::getGlobals()->setLanguageType(2, false);
    // The factory has to be in place before the shell is asked to show the page. It is cleared
    // once the page is up, because the registry is shared beyond this test.
    CScreenRegistry::pages().md5Page = [] { return CNameController::createNameController(); };
    testsupport::ScreenWindow screen;
    CUseOpForPubFuncs::showYourNameController(screen.root);
    CNameController* page = nullptr;
    ASSERT_TRUE(testsupport::waitFor([&] {
        page = qobject_cast<CNameController*>(screen.root->presentedViewController());
        return page && page->isOnScreen();
    }));
    CScreenRegistry::pages().md5Page = nullptr;
    // Before the first OK: no copy button, nothing to share, nothing to copy.
    EXPECT_FALSE(page->m_Md5TextEditButton()->isVisible());
    EXPECT_TRUE(page->getShareString().isEmpty());
    // A known text on the clipboard shows whether copying without a result leaves it untouched.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    page->md5SysDo();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "before");

    // Empty text is digested like any other input and also brings up the copy button.
    const struct {
        const char* typed;
        const char* result;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"\xe4\xbd\xa0\xe5\xa5\xbd", "7eca689f0d3389d9dea66ae112e5cfd7"},
    };
    for (const auto& c : cases) {
        page->m_EnterTextField()->setText(QString::fromUtf8(c.typed));
        QTest::keyClick(page->m_EnterTextField(), Qt::Key_Return);
        EXPECT_EQ(page->m_ResultLabel()->text().toStdString(), c.result) << c.typed;
        EXPECT_TRUE(page->m_Md5TextEditButton()->isVisible());
    }
    // The digest of the app's own name shows the note instead.
    page->m_EnterTextField()->setText(QStringLiteral("Tarnvel"));
    page->sure();
    EXPECT_EQ(page->m_ResultLabel()->text(), md5Text("resultValueYes"));

    // Typed again so that the share text and the copy below both rest on a known digest.
    page->m_EnterTextField()->setText(QStringLiteral("abc"));
    page->m_SureButton()->click();
    EXPECT_EQ(page->getShareString().toStdString(),
              (md5Text("content") + ":abc\nmd5:900150983cd24fb0d6963f7d28e17f72").toStdString());
    screen.shot(QStringLiteral("md5-page"));
    page->m_Md5TextEditButton()->click();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // Reads the raw bytes under this exact format name, which a check of the clipboard's plain
    // text would not cover.
    EXPECT_EQ(data->data(QStringLiteral("public.utf8-plain-text")), QByteArray("900150983cd24fb0d6963f7d28e17f72"));
}

} // namespace
