// The torch page: lit while open, toggled by its button, blinking at the
// slider's rate, off when left; without a torch a notice and no changes.
#include "appearance/CMBProgressHUD.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CScreenRegistry.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "media/screens/CLightOperation.h"
#include "platform/widgets/Button.h"
#include "platform/media/CodeCamera.h"
#include "platform/widgets/IdleTimer.h"
#include "platform/widgets/Switch.h"
#include "tests/support/ScreenWindow.h"
#include "tests/support/TestSupport.h"
#include "tools/LightViewController.h"

#include <QPointer>
#include <QSlider>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Runs the torch page against a recording camera and a recording idle timer, so each switch of the
// torch can be counted without hardware. The fixture installs both recorders and registers the
// real page, which the tests open the way the app does. The first test is one long walk in which
// every step starts from the state the step before left. The second repeats the case without a
// torch for phone and pad in both languages, reading the notice from the window.
QString lightNotice(QWidget* window)
{
    const QList<CMBProgressHUD*> huds = window->findChildren<CMBProgressHUD*>();
    return huds.isEmpty() ? QString() : huds.last()->labelText();
}

class LightPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto camera = std::make_unique<platform::RecordingCodeCamera>();
        // Taken before the move, which empties the unique_ptr. The recorder belongs to the
        // installed slot from then on, so this pointer is good only until TearDown installs null.
        m_Camera = camera.get();
        platform::CodeCamera::install(std::move(camera));
        auto idle = std::make_unique<platform::RecordingIdleTimer>();
        m_Idle = idle.get();
        platform::IdleTimer::install(std::move(idle));
        CScreenRegistry::pages().lightPage = [] { return LightViewController::createLightViewController(); };
    }
    void TearDown() override
    {
        CScreenRegistry::pages() = CScreenRegistry::Pages();
        platform::CodeCamera::install(nullptr);
        platform::IdleTimer::install(nullptr);
        CGlobals::getGlobals()->setLanguageType(2, false);
    }
    // Gives null when the page does not appear in time, so callers assert on the result. The page
    // is not owned by the caller.
    LightViewController* open(testsupport::ScreenWindow& screen)
    {
        CUseOpForPubFuncs::showLightController(screen.root);
        LightViewController* page = nullptr;
        const bool shown = testsupport::waitFor([&] {
            page = qobject_cast<LightViewController*>(screen.root->presentedViewController());
            return page && page->isOnScreen();
        });
        return shown ? page : nullptr;
    }
    platform::RecordingCodeCamera* m_Camera = nullptr;
    platform::RecordingIdleTimer* m_Idle = nullptr;
};

TEST_F(LightPage, LightsToggledBlinksAndGoesOutWhenLeft)
{
    // Set before opening, because the page lights the torch as it opens.
    m_Camera->camera = true;
    m_Camera->torch = true;
    testsupport::ScreenWindow screen;
    // Turns null by itself if the page is destroyed along the way, so the delete near the end
    // cannot hit a page that is already gone.
    QPointer<LightViewController> page = open(screen);
    ASSERT_TRUE(page);
    EXPECT_TRUE(m_Camera->torchOn);
    EXPECT_TRUE(m_Idle->isIdleTimerDisabled());
    EXPECT_EQ(page->onOffImageName(), QStringLiteral("lightimage/BtnOn.png"));
    EXPECT_EQ(page->labelFreq()->text(), QStringLiteral("1hz"));
    EXPECT_TRUE(lightNotice(screen.window.get()).isEmpty());
    // A torch already lit is not switched again.
    const int changes = m_Camera->torchChanges;
    EXPECT_TRUE(CLightOperation::openLight());
    EXPECT_EQ(m_Camera->torchChanges, changes);

    page->btnOnOff()->click();
    EXPECT_FALSE(m_Camera->torchOn);
    EXPECT_EQ(page->onOffImageName(), QStringLiteral("lightimage/BtnOff.png"));
    page->btnOnOff()->click();
    EXPECT_TRUE(m_Camera->torchOn);

    // Blinking: the switch starts it; the slider's right end is 10 Hz,
    // taking effect when the finger lifts.
    page->switchShine()->click();
    EXPECT_TRUE(page->enableShine);
    EXPECT_EQ(page->shineImageName(), QStringLiteral("lightimage/BtnOnSmall.png"));
    ASSERT_TRUE(page->timerShine());
    // The interval is 1000 ms divided by the rate: 1 Hz gives 1000, and 10 Hz gives 100 further
    // down.
    EXPECT_EQ(page->timerShine()->interval(), 1000);
    page->sliderFreq()->setValue(page->sliderFreq()->maximum());
    EXPECT_EQ(page->shineFreq, 10);
    EXPECT_EQ(page->labelFreq()->text(), QStringLiteral("10hz"));
    // Moving the slider changes only the rate and its label; the running timer takes the new
    // interval at this call.
    page->SliderProgressUp();
    ASSERT_TRUE(page->timerShine());
    EXPECT_EQ(page->timerShine()->interval(), 100);
    // Each firing flips the torch; the big button's picture stays.
    const QString picture = page->onOffImageName();
    bool seenOn = false, seenOff = false;
    for (int i = 0; i < 4; ++i) {
        // The handler is called directly, with no event loop in between, so the real timer adds no
        // flips of its own and the test need not wait.
        page->onTimerShine();
        (m_Camera->torchOn ? seenOn : seenOff) = true;
    }
    EXPECT_TRUE(seenOn && seenOff);
    EXPECT_EQ(page->onOffImageName(), picture);
    // The big button in blinking mode ends blinking.
    page->btnOnOff()->click();
    EXPECT_FALSE(page->enableShine);
    EXPECT_FALSE(page->switchShine()->isChecked());
    // Leaving in the middle of blinking is the harder case, as the torch may be on or off at that
    // moment and has to end up off.
    page->switchShine()->click(); // blinking again, then leave
    page->gotoBack();
    ASSERT_TRUE(testsupport::waitFor([&] { return screen.root->presentedViewController() == nullptr; }));
    EXPECT_FALSE(m_Camera->torchOn);
    // The page is destroyed before the idle timer is checked, since its release is expected by
    // then and not merely after closing.
    delete page.data();
    EXPECT_FALSE(m_Idle->isIdleTimerDisabled());
}

TEST_F(LightPage, WithoutATorchItSaysSoAndChangesNothing)
{
    for (const auto idiom : {platform::Device::Idiom::Phone, platform::Device::Idiom::Pad}) {
        for (const int language : {2, 1}) {
            CGlobals::getGlobals()->setLanguageType(language, false);
            // The phone rounds have no camera at all, so both ways of lacking a torch are covered.
            m_Camera->camera = idiom == platform::Device::Idiom::Pad; // a camera without a torch
            testsupport::ScreenWindow screen(idiom);
            LightViewController* page = open(screen);
            ASSERT_TRUE(page);
            const QString noLight = CLanguageManager::getGlobalValueByKey(QStringLiteral("noLight"));
            EXPECT_EQ(lightNotice(screen.window.get()), noLight);
            // Gives each of the four rounds its own picture name, such as torch-phone or
            // torch-pad-zh.
            const QString tag = QStringLiteral("torch-%1%2").arg(idiom == platform::Device::Idiom::Pad ? "pad" : "phone",
                                                                language == 1 ? "-zh" : "");
            screen.shot(tag);
            // The opening notice has to go, or the check after the next click would find it and
            // pass without a new one. findChildren returns a list of its own, so deleting does not
            // disturb the loop.
            for (CMBProgressHUD* hud : screen.window->findChildren<CMBProgressHUD*>())
                delete hud;
            page->switchShine()->click();
            EXPECT_EQ(lightNotice(screen.window.get()), noLight);
            // The click turns the switch on for a moment, and the page must put it back.
            EXPECT_FALSE(page->switchShine()->isChecked());
            page->btnShine()->click();
            EXPECT_FALSE(page->enableShine);
            EXPECT_FALSE(page->timerShine());
            // The big button still flips the wish, but its picture stays.
            const bool wish = page->isLightOn;
            page->btnOnOff()->click();
            EXPECT_NE(page->isLightOn, wish);
            EXPECT_EQ(page->onOffImageName(), QStringLiteral("lightimage/BtnOff.png"));
            // The recorder lives through all four rounds, so zero here means that none of them
            // touched the torch so far.
            EXPECT_EQ(m_Camera->torchChanges, 0);
        }
    }
}

} // namespace
