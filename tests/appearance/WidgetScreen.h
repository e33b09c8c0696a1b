#pragma once
// A window with one skinned screen for the widget tests: phone or pad size,
// animations off, the screen's view a CBackView.
#include "appearance/CBackView.h"
#include "platform/Animation.h"
#include "platform/Device.h"
#include "platform/ViewController.h"
#include "platform/Window.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QProcessEnvironment>

#include <memory>

class SkinnedScreen : public platform::ViewController {
public:
    void loadView() override { setView(new CBackView); }
};

class WidgetScreen {
public:
    explicit WidgetScreen(platform::Device::Idiom idiom = platform::Device::Idiom::Phone)
    {
        platform::Animation::setEnabled(false);
        platform::Device::setIdiom(idiom);
        window = std::make_unique<platform::Window>();
        window->resize(platform::Device::defaultScreenSize(idiom));
        platform::Device::setMainWindow(window.get());
        root = new SkinnedScreen;
        window->setRootViewController(root);
        window->show();
        QApplication::setActiveWindow(window.get());
    }
    ~WidgetScreen()
    {
        window.reset();
        delete root;
        platform::Device::setMainWindow(nullptr);
        platform::Animation::setEnabled(true);
    }
    QWidget* view() { return root->view(); }

    // Saves the window as a PNG when TARNVEL_SHOTS_DIR names a folder.
    QImage shot(const QString& name)
    {
        QApplication::processEvents();
        const QImage image = window->grab().toImage();
        const QString dir = QProcessEnvironment::systemEnvironment().value(QStringLiteral("TARNVEL_SHOTS_DIR"));
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
        }
        return image;
    }

    std::unique_ptr<platform::Window> window;
    SkinnedScreen* root = nullptr;
};
