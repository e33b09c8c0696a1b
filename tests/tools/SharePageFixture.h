#pragma once
// A fresh home where the share opener shows the real share page and a web
// page opener only records the address it was given.
#include "foundation/shell/CScreenRegistry.h"
#include "platform/widgets/ViewController.h"
#include "tests/support/TestSupport.h"
#include "tools/CShareController.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace testsupport {

class SharePageFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetHome();
        CScreenRegistry::pages().sharePage = [](const QString& text, const QImage& image) {
            return CShareController::createShareController(text, image);
        };
        CScreenRegistry::pages().webViewPop = [this](const QString& url) -> platform::ViewController* {
            webPages << url;
            return nullptr;
        };
    }
    void TearDown() override
    {
        CScreenRegistry::pages().sharePage = {};
        CScreenRegistry::pages().webViewPop = {};
    }

    // The addresses given to the web page opener, in order.
    QStringList webPages;
};

} // namespace testsupport
