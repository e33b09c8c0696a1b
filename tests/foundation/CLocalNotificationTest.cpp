// The daily reminder: its ten notes in both languages, one pending request
// however often it is scheduled, and the launch that schedules it and clears
// the badge.
#include "foundation/shell/CControllerManager.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/ui/CLocalNotification.h"
#include "app/TarnvelAppDelegate.h"
#include "platform/widgets/Animation.h"
#include "platform/core/Device.h"
#include "platform/widgets/UserNotificationCenter.h"
#include "tests/support/TestSupport.h"

#include <QSet>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Puts a recording notification center in place for each test, so that pending requests and the
// badge can be read back directly.
class Reminder : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto fake = std::make_unique<platform::RecordingUserNotificationCenter>();
        // The plain pointer is taken before the move, because ownership passes to the installed
        // center and the unique_ptr is empty afterwards.
        center = fake.get();
        platform::UserNotificationCenter::install(std::move(fake));
    }
    void TearDown() override
    {
        // After this the borrowed pointer must not be used any more.
        platform::UserNotificationCenter::install(nullptr);
        // The tests switch the text table without touching the language kept in the globals, so
        // the table is brought back in line with it.
        CLanguageManager::setGlobalLanguageType(CGlobals::getGlobals()->languageType());
    }
    platform::RecordingUserNotificationCenter* center = nullptr;
};

TEST_F(Reminder, TheTenNotesAreDistinctInBothLanguagesAndPickedByTheNumber)
{
    for (const QString& tag : {QStringLiteral("en"), QStringLiteral("zh-Hans")}) {
        CLanguageManager::setGlobalLanguageType(CLanguageManager::languageTypeForLanguage(tag));
        QSet<QString> notes;
        for (int n = 1; n <= 10; ++n) {
            const QString key = QStringLiteral("daynote%1").arg(n);
            const QString text = CLanguageManager::getGlobalValueByKey(key);
            // A missing text could show up as empty or as the key itself, and neither is accepted.
            EXPECT_FALSE(text.isEmpty() || text == key) << tag.toStdString() << " " << key.toStdString();
            notes.insert(text);
            // n - 1, n + 9, ...: the number modulo 10 picks the note.
            EXPECT_EQ(CLocalNotification::getNotifyInfo(quint32(n - 1)), text);
            EXPECT_EQ(CLocalNotification::getNotifyInfo(quint32(n + 9)), text);
        }
        // The set drops duplicates, so ten entries mean ten different texts.
        EXPECT_EQ(notes.size(), 10) << tag.toStdString();
        // The largest 32-bit number, 4294967295, leaves 5 modulo 10, and remainder 5 picks note 6.
        // A signed conversion on the way would give another remainder.
        EXPECT_EQ(CLocalNotification::getNotifyInfo(0xFFFFFFFFu), CLanguageManager::getGlobalValueByKey("daynote6"));
        // Without a number the choice is not fixed, so it just has to be one of the ten.
        EXPECT_TRUE(notes.contains(CLocalNotification::getNotifyInfo()));
    }
}

TEST_F(Reminder, SchedulingAgainLeavesOnlyTheOneReminderAtNineteen)
{
    // A request with a foreign identifier shows that scheduling clears whatever is pending, not
    // just an earlier request of its own.
    platform::NotificationRequest other;
    other.identifier = QStringLiteral("left-over");
    other.hour = 8;
    center->addNotificationRequest(other);

    CLocalNotification::notifyOnDay19h();
    CLocalNotification::notifyOnDay19h();

    // Stops the test here if the list is empty, since the next line refers to its first entry.
    ASSERT_EQ(center->pending.size(), 1);
    const platform::NotificationRequest& r = center->pending.first();
    EXPECT_EQ(r.identifier, QStringLiteral("key_value_day19h"));
    EXPECT_EQ(r.hour, 19);
    // Just the hour carries a time; minute and second stay at -1.
    EXPECT_EQ(r.minute, -1);
    EXPECT_EQ(r.second, -1);
    EXPECT_TRUE(r.repeats);
    EXPECT_EQ(r.badge, 1);
    EXPECT_FALSE(r.body.isEmpty());
    EXPECT_FALSE(r.imagePath.isEmpty());
}

TEST_F(Reminder, TheLaunchSchedulesItAndBecomingActiveClearsTheBadge)
{
    platform::Animation::setEnabled(false);
    // The globals and the controllers are cleared before the delegate is made, so the launch does
    // not meet what earlier tests left.
    CGlobals::resetForTesting();
    CControllerManager::clearForTesting();
    TarnvelAppDelegate app;
    app.didFinishLaunching({});
    ASSERT_EQ(center->pending.size(), 1);
    EXPECT_EQ(center->pending.first().identifier, QStringLiteral("key_value_day19h"));

    // The badge is set by hand, as if the reminder had been delivered, so that clearing it can be
    // seen.
    center->badge = 1;
    app.didBecomeActive();
    EXPECT_EQ(center->badge, 0);
    // The animation switch is shared by the whole process and is turned on again for later tests.
    platform::Animation::setEnabled(true);
}

} // namespace
