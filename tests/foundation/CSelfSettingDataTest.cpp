/*
 * Checks the app's identity record (id, names, icon, store address), the help picture paths and
 * the rotation setting. The record is read from the resources, while the language, the address
 * template and the rotation flag come from the shared globals. The answers are worked out when
 * asked for, so the tests change a global and query the same object again. The fixture resets the
 * home folder and the globals around each test, and device or resource settings changed inside a
 * test are put back there.
 */
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/engine/CSelfSettingData.h"
#include "platform/core/Device.h"
#include "platform/core/PlatformPaths.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

class LanguageDependent : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::resetHome();
        CGlobals::resetForTesting();
    }
    void TearDown() override
    {
        // The text table is switched back to English through the globals before these are reset.
        CGlobals::getGlobals()->setLanguageType(2, false);
        CGlobals::resetForTesting();
    }
};

} // namespace

TEST_F(LanguageDependent, IdentityRecordFollowsTheLanguage)
{
    const auto data = CSelfSettingData::createSelfSettingData();
    ASSERT_EQ(data->m_Values().typeId(), QMetaType::QVariantMap);
    // Expected answers are taken from the record itself, so a change of id or name in the resource
    // file does not break the test.
    const QVariantMap values = data->m_Values().toMap();
    const QString id = values.value("id").toString();
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(data->getId(), id);
    EXPECT_EQ(data->getIcon(), QStringLiteral("appicon/") + values.value("icon").toString());
    // The icon ships only as a scale-2 picture.
    EXPECT_FALSE(data->getImage().isNull());

    CGlobals::getGlobals()->setLanguageType(2, false);
    EXPECT_FALSE(CLanguageManager::isCn());
    // The object was made before the switch: the name is picked at each call, "enname" for type 2
    // and "cnname" for type 1.
    EXPECT_EQ(data->getName(), values.value("enname").toString());
    CGlobals::getGlobals()->setLanguageType(1, false);
    EXPECT_TRUE(CLanguageManager::isCn());
    EXPECT_EQ(data->getName(), values.value("cnname").toString());
    // A stored language outside 1 and 2 is not Chinese.
    CGlobals::getGlobals()->setLanguageType(7, false);
    EXPECT_FALSE(CLanguageManager::isCn());

    const QString url = data->getUrlStr();
    // The address is a template in which "%@" stands for the id. It is copied into a new QString
    // because replace changes the string it is called on.
    EXPECT_EQ(url, QString(CGlobals::getGlobals()->getAppGetUrlHttp()).replace("%@", id));
    EXPECT_FALSE(url.contains("%@"));
    EXPECT_TRUE(data->getUrl().isValid());
    EXPECT_EQ(data->getUrl().toString(), url);
}

TEST_F(LanguageDependent, MissingIdentityRecordAnswersNull)
{
    CSelfSettingData data;
    // An invalid value stands for a record that could not be read. Each getter must then give a
    // null or empty answer, not a half-built one such as "appicon/" with no name.
    data.setM_Values(QVariant());
    EXPECT_TRUE(data.getId().isNull());
    EXPECT_TRUE(data.getName().isNull());
    EXPECT_TRUE(data.getIcon().isNull());
    EXPECT_TRUE(data.getUrlStr().isNull());
    EXPECT_TRUE(data.getUrl().isEmpty());
    EXPECT_TRUE(data.getImage().isNull());

    // The record read from a resource folder without the file.
    const QString resources = platform::PlatformPaths::resources();
    // The home folder was just reset and serves as a resource folder without the record. The
    // resource path is shared by the process, so it is restored right after the check.
    platform::PlatformPaths::setResources(testsupport::home());
    // An object is still returned; just its values are invalid.
    EXPECT_FALSE(CSelfSettingData::createSelfSettingData()->m_Values().isValid());
    platform::PlatformPaths::setResources(resources);
}

TEST_F(LanguageDependent, HelpImagesAndRotation)
{
    // The device kind is shared by the whole process, so it is kept here and set back after the
    // loop.
    const auto idiom = platform::Device::idiom();
    // Device and language each choose one folder of the path: Pad with type 1 leads to ipad/cn,
    // Phone with type 2 to iphone/en.
    const std::tuple<platform::Device::Idiom, int, const char*> cases[] = {
        {platform::Device::Idiom::Pad, 1, "help/ipad/cn/a.png"},
        {platform::Device::Idiom::Pad, 2, "help/ipad/en/a.png"},
        {platform::Device::Idiom::Phone, 1, "help/iphone/cn/a.png"},
        {platform::Device::Idiom::Phone, 2, "help/iphone/en/a.png"},
    };
    for (const auto& [device, language, name] : cases) {
        platform::Device::setIdiom(device);
        CGlobals::getGlobals()->setLanguageType(language, false);
        EXPECT_EQ(CFunction::getHelpImageName(QStringLiteral("a.png")), QLatin1String(name));
    }
    platform::Device::setIdiom(idiom);

    // Relies on the globals reset in SetUp; afterwards one flag must turn off both answers.
    EXPECT_TRUE(CFunction::shouldAutorotate());
    CGlobals::getGlobals()->setAutoRotate(false);
    EXPECT_FALSE(CFunction::shouldAutoRotateForIos7());
    EXPECT_FALSE(CFunction::shouldAutorotate());
}
