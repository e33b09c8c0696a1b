#pragma once
// Starts the app and shows the IDE screen with the editor; quits it again
// after the test. A test runs on a pad, or on the device TARNVEL_DEVICE
// names; one whose screen differs by device runs on both (OnEachDevice).
#include "editor/screens/CIDEViewController.h"
#include "editor/engine/CParserUnit.h"
#include "editor/screens/DemoTableControllerForOutLine.h"
#include "editor/text/CLineNumTextView.h"
#include "editor/screens/CProgramTab.h"
#include "editor/text/CReadBookMarkData.h"
#include "editor/screens/CTextEditController.h"
#include "editor/text/CUITextViewHighlighting.h"
#include "files/screens/GIAccordionViewControllerForCreateFile.h"
#include "foundation/shell/CControllerManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/shell/CMainController.h"
#include "app/TarnvelAppDelegate.h"
#include "platform/widgets/Animation.h"
#include "platform/core/Device.h"
#include "platform/core/UserDefaults.h"
#include "platform/widgets/Window.h"
#include "tests/support/LaunchedApp.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>
#include <memory>

// The new-file dialog once it is on screen in the window; null when it does
// not come.
inline GIAccordionViewControllerForCreateFile* newFileDialogIn(platform::Window* window)
{
    GIAccordionViewControllerForCreateFile* dialog = nullptr;
    testsupport::waitFor([&] {
        for (platform::ViewController* c : platform::ViewController::presentationChain(window)) {
            dialog = dynamic_cast<GIAccordionViewControllerForCreateFile*>(c);
            if (dialog && dialog->isOnScreen())
                return true;
        }
        dialog = nullptr;
        return false;
    });
    return dialog;
}

// Types the name into the open new-file dialog and confirms it; waits until
// the dialog has gone.
inline void confirmNewFileIn(platform::Window* window, const QString& name)
{
    QPointer<GIAccordionViewControllerForCreateFile> dialog = newFileDialogIn(window);
    ASSERT_TRUE(dialog) << "no new-file dialog";
    dialog->m_TextField()->setText(name);
    QTest::keyClick(dialog->m_TextField(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !dialog;
    }));
}

// The names an outline list shows, in order.
inline QStringList outlineNames(const DemoTableControllerForOutLine* list)
{
    QStringList names;
    for (const QVariant& v : list->m_ArrayDatas)
        names << v.value<CParserUnit>().value();
    return names;
}

class EditorScreenFixture : public ::testing::Test {
protected:
    virtual platform::Device::Idiom idiom() const
    {
        return qEnvironmentVariable("TARNVEL_DEVICE") == QLatin1String("phone") ? platform::Device::Idiom::Phone
                                                                                 : platform::Device::Idiom::Pad;
    }
    void SetUp() override
    {
        platform::Animation::setEnabled(false);
        platform::Device::setIdiom(idiom());
        platform::Device::setPreferredLanguages({QStringLiteral("en-GB")});
        // The user defaults of an earlier test go with its home.
        platform::UserDefaults::standard().reset();
        testsupport::resetHome();
        CGlobals::resetForTesting();
        CReadBookMarkData::resetForTesting();
    }
    void TearDown() override
    {
        quit();
        platform::Animation::setEnabled(true);
    }

    // Starts the app and shows the IDE screen; answers its editor. With
    // activeAtOnce the window is active from its start, as a user's is,
    // while the first tabs' texts arrive.
    CTextEditController* launch(bool activeAtOnce = false)
    {
        m_App = std::make_unique<TarnvelAppDelegate>();
        m_App->didFinishLaunching({});
        if (activeAtOnce) {
            m_App->m_Window()->activateWindow();
            QApplication::setActiveWindow(m_App->m_Window());
        }
        CTextEditController* editor = nullptr;
        const bool shown = testsupport::waitFor([&] {
            CMainController* main = CControllerManager::getMainController();
            editor = CControllerManager::getTextEditController();
            return main && main->isOnScreen() && editor && editor->isOnScreen();
        });
        EXPECT_TRUE(shown) << "the IDE screen with the editor did not come up";
        if (!shown)
            return nullptr;
        // The texts of the first tabs arrive through the load queue.
        if (!testsupport::waitFor([&] {
                for (CProgramTab* tab : editor->tabs())
                    if (!tab->isLoaded())
                        return false;
                return true;
            })) {
            ADD_FAILURE() << "the tabs' texts did not arrive";
            return nullptr;
        }
        // Focus and key commands need the window active.
        m_App->m_Window()->activateWindow();
        if (!testsupport::waitFor([] { return QApplication::activeWindow() != nullptr; })) {
            ADD_FAILURE() << "the window did not become active";
            return nullptr;
        }
        return editor;
    }
    void quit() { testsupport::quitLaunchedApp(m_App); }
    CIDEViewController* ide() { return CIDEViewController::getIDEController(); }

    static bool loaded(CProgramTab* tab)
    {
        return testsupport::waitFor([tab] { return tab->isLoaded(); });
    }
    bool isPad() const { return idiom() == platform::Device::Idiom::Pad; }
    GIAccordionViewControllerForCreateFile* newFileDialog() { return newFileDialogIn(m_App->m_Window()); }
    void confirmNewFile(const QString& name) { confirmNewFileIn(m_App->m_Window(), name); }
    // Saves the window to TARNVEL_SCREENSHOT_DIR/<name>-phone.png or -pad.png.
    void shoot(const QString& name)
    {
        const QString dir = qEnvironmentVariable("TARNVEL_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QApplication::processEvents();
        m_App->m_Window()->grab().save(dir + "/" + name + (isPad() ? "-pad" : "-phone") + ".png");
    }

    std::unique_ptr<TarnvelAppDelegate> m_App;
};

// A fixture whose tests run once on a phone and once on a pad.
template <class Fixture>
class OnEachDevice : public Fixture, public ::testing::WithParamInterface<platform::Device::Idiom> {
protected:
    platform::Device::Idiom idiom() const override { return this->GetParam(); }
};

#define TARNVEL_ON_EACH_DEVICE(Suite)                                                                                \
    INSTANTIATE_TEST_SUITE_P(Idioms, Suite,                                                                          \
                             ::testing::Values(platform::Device::Idiom::Phone, platform::Device::Idiom::Pad),        \
                             [](const auto& info) {                                                                  \
                                 return info.param == platform::Device::Idiom::Pad ? std::string("Pad")              \
                                                                                   : std::string("Phone");           \
                             })

// The folder that new scripts are saved in.
inline QString scriptFolder()
{
    return CFunction::getSaveGroupPath(QStringLiteral("script"));
}
