#pragma once
// A shown window holding one root screen, for the offscreen screen tests:
// animations off, the device idiom set and the window sized for it (or as
// given), registered as the main window and made active. Owns the root screen.
#include "platform/widgets/Animation.h"
#include "platform/core/Device.h"
#include "platform/widgets/ViewController.h"
#include "platform/widgets/Window.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QImage>

#include <memory>

#include <gtest/gtest.h>

namespace testsupport {

class ScreenWindow {
public:
    explicit ScreenWindow(platform::Device::Idiom idiom = platform::Device::Idiom::Phone,
                          platform::ViewController* rootScreen = nullptr, QSize size = QSize())
    {
        platform::Animation::setEnabled(false);
        platform::Device::setIdiom(idiom);
        window = std::make_unique<platform::Window>();
        window->resize(size.isValid() ? size : platform::Device::defaultScreenSize(idiom));
        platform::Device::setMainWindow(window.get());
        root = rootScreen ? rootScreen : new platform::ViewController;
        window->setRootViewController(root);
        window->show();
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
    }
    ~ScreenWindow()
    {
        window.reset();
        delete root;
        platform::Device::setMainWindow(nullptr);
        platform::Animation::setEnabled(true);
    }
    ScreenWindow(const ScreenWindow&) = delete;
    ScreenWindow& operator=(const ScreenWindow&) = delete;

    QWidget* view() { return root->view(); }

    // Presents a page over the root and waits until it shows.
    template <class Page> Page* present(Page* page)
    {
        root->presentViewController(page, false);
        EXPECT_TRUE(waitFor([&] { return page->isOnScreen(); }));
        return page;
    }

    // The window as an image, also saved as NAME.png when
    // TARNVEL_SCREENSHOT_DIR names a folder.
    QImage shot(const QString& name) { return shotOf(window.get(), name); }

    // The same for any widget.
    static QImage shotOf(QWidget* widget, const QString& name)
    {
        QApplication::processEvents();
        const QImage image = widget->grab().toImage();
        const QString dir = qEnvironmentVariable("TARNVEL_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
        }
        return image;
    }

    std::unique_ptr<platform::Window> window;
    platform::ViewController* root = nullptr;
};

} // namespace testsupport
