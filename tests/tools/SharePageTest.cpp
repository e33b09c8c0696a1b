// The app's share page: mail and message rows, the network rule, the
// author's buttons, reached through the share opener.
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "foundation/shell/CUseOpForSendMail.h"
#include "platform/widgets/Button.h"
#include "platform/core/Device.h"
#include "platform/core/MailComposer.h"
#include "platform/core/Reachability.h"
#include "platform/widgets/TableView.h"
#include "tests/support/ScreenWindow.h"
#include "tests/support/ShellPages.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/SharePageFixture.h"
#include "tools/CShareController.h"

#include <QImage>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// Opens the share page through the app's own opener and watches what its rows and buttons send
// out. A recording desktop stands in for mail and message programs, the network state is set by
// hand, and the base fixture records web addresses. The main test uses one page throughout, so the
// recorded starts add up from step to step. The second test takes pictures for each idiom and
// language.
QString shareTestText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}

class SharePage : public testsupport::SharePageFixture {
protected:
    void SetUp() override
    {
        // The base goes first because it resets the home; a language set before that could be
        // lost.
        SharePageFixture::SetUp();
        CGlobals::getGlobals()->setLanguageType(2, false);
        auto d = std::make_unique<platform::RecordingComposeDesktop>();
        // Kept for inspection, as the unique_ptr is empty after the move. Valid until TearDown
        // installs null.
        desktop = d.get();
        // With xdg-email as the one program present, a mail shows up as a started command whose
        // arguments can be read.
        desktop->installed = {"xdg-email"};
        platform::ComposeDesktop::install(std::move(d));
    }
    void TearDown() override
    {
        SharePageFixture::TearDown();
        platform::ComposeDesktop::install(nullptr);
        // Lifts the forced network state, so that later tests do not inherit it.
        platform::Reachability::setForTesting(std::nullopt);
        CGlobals::getGlobals()->setLanguageType(2, false);
    }
    CShareController* open(testsupport::ScreenWindow& screen, const QString& text, const QImage& image)
    {
        CUseOpForPubFuncs::shareImage(image, text, screen.root);
        CShareController* page = nullptr;
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. Callers test the pointer themselves.
        EXPECT_TRUE(testsupport::waitFor([&] {
            page = qobject_cast<CShareController*>(screen.root->presentedViewController());
            return page && page->isOnScreen();
        }));
        return page;
    }

    platform::RecordingComposeDesktop* desktop = nullptr;
};

TEST_F(SharePage, MailNeedsTheNetworkMessagesDoNotAndTheAuthorIsOneClickAway)
{
    testsupport::ScreenWindow screen;
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    CShareController* page = open(screen, "print('hi')", picture);
    ASSERT_TRUE(page);
    platform::TableView* table = page->m_TableView();
    ASSERT_EQ(table->numberOfRowsInSection(0), 2);
    EXPECT_EQ(page->getNameByIndex({0, 0}), shareTestText("mail"));
    EXPECT_EQ(page->getNameByIndex({0, 1}), shareTestText("sms"));
    platform::TableViewCell row;
    page->cellForRowAtIndexPath(table, {0, 1}, row);
    EXPECT_FALSE(row.image.isNull()) << "each row shows its icon";

    // Offline: the mail row only says so; the message row still works.
    platform::Reachability::setForTesting(false);
    table->tapRow({0, 0});
    EXPECT_TRUE(desktop->started.isEmpty());
    // Takes the notice for the mail row before the message row is tapped, so the two do not mix.
    EXPECT_EQ(testsupport::takeNoticeOrToast(), shareTestText("nonetcon"));
    table->tapRow({0, 1});
    ASSERT_EQ(desktop->opened.size(), 1);
    EXPECT_EQ(desktop->opened[0].scheme(), "sms");
    // The text travels encoded inside the address; full decoding brings back its line breaks and
    // quotes for the comparison.
    EXPECT_EQ(QUrlQuery(desktop->opened[0]).queryItemValue("body", QUrl::FullyDecoded), page->messageText());
    EXPECT_TRUE(page->messageText().startsWith("print('hi')\nTarnvel:")) << page->messageText().toStdString();

    platform::Reachability::setForTesting(true);
    table->tapRow({0, 0});
    ASSERT_EQ(desktop->started.size(), 1);
    const QStringList mail = desktop->started[0].arguments;
    // Takes the option together with the argument after it, so both the name and its value are
    // checked.
    EXPECT_EQ(mail.mid(mail.indexOf("--subject"), 2), (QStringList{"--subject", shareTestText("python")}));
    // If the option were missing, indexOf would give -1 and value(0) would return the first
    // argument, which then fails the prefix check.
    EXPECT_TRUE(mail.value(mail.indexOf("--body") + 1).startsWith("print('hi')\n\n"));
    EXPECT_TRUE(mail.value(mail.indexOf("--attach") + 1).endsWith("/image.png"));
    // The recipient, when there is one, is the last argument, as the author's mail shows below.
    EXPECT_NE(mail.last(), CUseOpForSendMail::authorMailAddress()) << "no recipient";

    // The author: a mail with the suggestion subject, and the two pages the
    // build names; the chat button stays hidden without an account.
    page->m_SendEmailToAuthor()->click();
    // The first mail is still in the list, so the author's is the second, at index 1.
    ASSERT_EQ(desktop->started.size(), 2);
    EXPECT_EQ(desktop->started[1].arguments.last(), CUseOpForSendMail::authorMailAddress());
    EXPECT_TRUE(page->m_SeeAuthorWeibo()->isHidden());
    page->m_SeeAuthorTwitter()->click();
    page->m_SeeAuthorFaceBook()->click();
    EXPECT_EQ(webPages, (QStringList{CShareController::authorNewsUrl(), CShareController::authorHomeUrl()}));
    // The comparison above would also pass if both addresses were empty; this rules that out.
    EXPECT_FALSE(webPages.contains(QString()));
}

TEST_F(SharePage, Pictures)
{
    for (auto idiom : {platform::Device::Idiom::Phone, platform::Device::Idiom::Pad}) {
        for (int language : {2, 1}) {
            CGlobals::getGlobals()->setLanguageType(language, false);
            testsupport::ScreenWindow screen(idiom);
            // A null image, so the page must also open with text alone.
            CShareController* page = open(screen, "x", QImage());
            ASSERT_TRUE(page);
            EXPECT_TRUE(page->m_SendEmailToAuthor()->isVisible());
            // Guards against a button that counts as visible but was squeezed to almost nothing by
            // the layout.
            EXPECT_GT(page->m_SendEmailToAuthor()->width(), 100);
            // The name carries idiom and language, as in share-page-pad-zh, so no round overwrites
            // another's picture.
            screen.shot(QStringLiteral("share-page-%1-%2")
                            .arg(idiom == platform::Device::Idiom::Pad ? "pad" : "phone", language == 2 ? "en" : "zh"));
        }
    }
}

} // namespace
