/*
 * Checks how locale names turn into language tags and how command-line arguments choose the kind
 * of device and the screen size that goes with it.
 */
#include "platform/core/Device.h"

#include <gtest/gtest.h>

using platform::Device;

TEST(Device, LocalesBecomeLanguageTags)
{
    const std::pair<const char*, const char*> cases[] = {
        {"zh_CN.UTF-8", "zh-Hans-CN"}, {"zh_SG", "zh-Hans-SG"}, {"zh_TW.UTF-8", "zh-Hant-TW"},
        {"zh_HK", "zh-Hant-HK"},       {"zh-Hans-CN", "zh-Hans-CN"}, {"en_GB.UTF-8", "en-GB"},
        {"C", "en"},                   {"de_DE@euro", "de-DE"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(Device::languageTagFromLocale(in), QString(out)) << in;
}

TEST(Device, IdiomFromArgumentsAndDefaults)
{
    Device::init({"tarnvel", "--device", "phone"});
    EXPECT_TRUE(Device::isPhone());
    EXPECT_EQ(Device::screenSize(), QSize(390, 844));
    // The option also works joined to its value by an equals sign, and a second init replaces the
    // phone chosen by the first.
    Device::init({"tarnvel", "--device=pad"});
    EXPECT_TRUE(Device::isPad());
    EXPECT_EQ(Device::screenSize(), QSize(1024, 768));
}
