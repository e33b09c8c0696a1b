// The menus a user reaches in the launched app, walked entry by entry on a
// phone and on a pad: the learn tab's rows and tools menu, the editor's and
// the console's menus, the file manager's tool rows and the quick-action
// tiles. No entry may answer with the notice of a page still to come, and
// nothing may lie over the controls of the page an entry opens.
#include "appearance/CPopupPanelRightView.h"
#include "appearance/FPTouchView.h"
#include "media/screens/CImageEditPages.h"
#include "media/screens/ImageFilterProcessViewController.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/TabBar.h"
#include "console/screens/CConsoleController.h"
#include "editor/screens/CEditFileController.h"
#include "editor/screens/CIDEViewController.h"
#include "editor/screens/CTextEditController.h"
#include "editor/text/CCodeDocument.h"
#include "files/screens/GIAccordionViewController2.h"
#include "foundation/shell/CControllerManager.h"
#include "foundation/shell/CMainController.h"
#include "foundation/shell/CSetController.h"
#include "foundation/shell/CSetKeyWordBaseController.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "foundation/engine/CLanguageManager.h"
#include "app/TarnvelAppDelegate.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/TableView.h"
#include "platform/widgets/TileMenu.h"
#include "tests/foundation/MenuWalk.h"
#include "tests/support/LaunchedApp.h"
#include "tests/support/ScreenWindow.h"
#include "tests/support/ShellPages.h"
#include "tests/support/TestSupport.h"
#include "themes/screens/CSystemThemeController.h"
#include "tools/CLearnController.h"
#include "tools/MLGViewController.h"
#include "transfer/engine/CUseFtpServer.h"
#include "transfer/screens/CUseHttpServer.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QScrollArea>
#include <QTest>
#include <QUrl>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

// Links handed to the desktop, kept instead of opened.
class MenuWalkLinks : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

const char* const kMenuWalkSchemes[] = {"http", "https", "mailto", "sms", "file", "itms-apps"};

class MenuWalk : public ::testing::TestWithParam<platform::Device::Idiom> {
protected:
    void SetUp() override
    {
        testsupport::prepareLaunch(GetParam());
        CLanguageManager::setGlobalLanguageType(2);
        // The transfer entries listen where no other test does.
        CUseFtpServer::setListenForTesting(QStringLiteral("127.0.0.1"), 0);
        CUseHttpServer::setListenForTesting(QStringLiteral("127.0.0.1"), 0);
        qputenv("TARNVEL_PEER_LOOPBACK", QUuid::createUuid().toByteArray(QUuid::WithoutBraces));
        for (const char* scheme : kMenuWalkSchemes)
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &links, "open");
    }
    void TearDown() override
    {
        MLGViewController::clearMLGViewController();
        testsupport::quitLaunchedApp(m_App);
        CUseFtpServer::stopFtpServer();
        CUseHttpServer::stopHttpServer();
        CUseHttpServer::stopHttpServerForDis();
        CUseFtpServer::setListenForTesting({}, CUseFtpServer::kFtpPort);
        CUseHttpServer::setListenForTesting({}, CUseHttpServer::kHttpPort);
        qunsetenv("TARNVEL_PEER_LOOPBACK");
        for (const char* scheme : kMenuWalkSchemes)
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        platform::Animation::setEnabled(true);
    }
    platform::Window* window() const { return m_App->m_Window(); }

    // Launches the app; answers its editor once it is on screen.
    CTextEditController* launchApp()
    {
        m_App = std::make_unique<TarnvelAppDelegate>();
        m_App->didFinishLaunching({});
        CTextEditController* editor = nullptr;
        const bool up = testsupport::waitFor([&] {
            editor = CControllerManager::getTextEditController();
            return editor && editor->isOnScreen() && !window()->isInTransition();
        });
        return up ? editor : nullptr;
    }

    // Taps entry after entry (opening the menu anew for each through
    // `buttons`), and fails on the notice of a missing page.
    void walk(const char* menu, const std::function<QList<platform::Button*>()>& buttons,
              platform::ViewController* tab)
    {
        const qsizetype count = buttons().size();
        EXPECT_GT(count, 0) << menu;
        for (qsizetype i = 0; i < count; ++i) {
            const QList<platform::Button*> shown = buttons();
            ASSERT_EQ(shown.size(), count) << menu;
            const QString title = shown.at(i)->title().isEmpty() ? shown.at(i)->toolTip() : shown.at(i)->title();
            SCOPED_TRACE(std::string(menu) + " #" + std::to_string(i) + " " + title.toStdString());
            const QString notice = testsupport::noticeAfter(window(), [&] { shown.at(i)->click(); });
            EXPECT_FALSE(testsupport::isPageNotReadyNotice(notice)) << notice.toStdString();
            EXPECT_EQ(testsupport::pageFaults(window()), "");
            ASSERT_TRUE(testsupport::closeAllOverTheMain(window(), tab));
        }
    }

    std::unique_ptr<TarnvelAppDelegate> m_App;
    MenuWalkLinks links;
};

TEST_P(MenuWalk, NoEntryOfAnyMenuShowsTheNoticeOfAMissingPageOrIsCovered)
{
    testsupport::MenuWalkDesktop desktop;
    CTextEditController* editor = launchApp();
    ASSERT_TRUE(editor);
    testsupport::MenuWalkDesktop::blankWebPages();
    CLearnController* learn = CControllerManager::getLearnController();
    CConsoleController* console = CControllerManager::getConsoleController();
    ASSERT_TRUE(learn && console);

    // The learn tab's rows, each a menu entry of its own.
    for (int row = 0; row < int(CLearnController::rowKeys().size()); ++row) {
        SCOPED_TRACE(CLearnController::rowKeys().at(row).toStdString());
        // On a phone the learn pane slides in first.
        if (!CIDEViewController::isIDEHaveLeftViewSuperView())
            editor->showLeftView();
        ASSERT_TRUE(testsupport::waitFor([&] { return learn->isViewLoaded() && !window()->isInTransition(); }));
        const QString notice = testsupport::noticeAfter(window(), [&] {
            learn->m_TableView()->scrollToRowAtIndexPath({row, 0});
            learn->m_TableView()->tapRow({row, 0});
        });
        EXPECT_FALSE(testsupport::isPageNotReadyNotice(notice)) << notice.toStdString();
        EXPECT_EQ(testsupport::pageFaults(window()), "");
        ASSERT_TRUE(testsupport::closeAllOverTheMain(window(), learn));
    }
    walk("learn tools", [&] {
        learn->startOperation();
        return learn->m_PopupPanelRightView()->buttons();
    }, learn);
    walk("editor", [&] {
        editor->gotoSet();
        return editor->m_PopupPanelRightView()->buttons();
    }, editor);
    walk("console", [&] {
        console->gotoSet();
        return console->m_PopupPanelRightView()->buttons();
    }, console);

    // The file manager on the user's scripts, as the learn tab opens it:
    // its tool row, and the row it shows while choosing.
    const int myCode = int(CLearnController::rowKeys().indexOf(QStringLiteral("myCode")));
    if (!CIDEViewController::isIDEHaveLeftViewSuperView())
        editor->showLeftView();
    learn->m_TableView()->tapRow({myCode, 0});
    GIAccordionViewController* files = nullptr;
    ASSERT_TRUE(testsupport::waitFor([&] {
        files = dynamic_cast<GIAccordionViewController*>(learn->navigationController()->topViewController());
        return files && files->isOnScreen() && !window()->isInTransition();
    }));
    auto rowButtons = [&](bool editing) {
        files->setEditing(editing, false);
        QScrollArea* row = editing ? files->getEditMenuView() : files->getNormalMenuView();
        return row ? row->widget()->findChildren<platform::Button*>() : QList<platform::Button*>();
    };
    walk("file manager", [&] { return rowButtons(false); }, nullptr);
    walk("file manager choosing", [&] { return rowButtons(true); }, nullptr);
    files->setEditing(false, false);
    learn->navigationController()->popToRootViewControllerAnimated(false);

    // The quick-action tiles, but for screen recording (it starts a
    // recording rather than a page).
    for (int tile = 0; tile < MLGViewController::kTileCount; ++tile) {
        if (tile == MLGViewController::Recording)
            continue;
        SCOPED_TRACE("tile " + std::to_string(tile));
        const QString notice = testsupport::noticeAfter(window(), [&] {
            MLGViewController::showMLGViewController(editor->view(), QPointF(200, 200), editor);
            QTest::mouseClick(MLGViewController::getMLGViewController()->tileController()->tiles().at(tile),
                              Qt::LeftButton);
        });
        EXPECT_FALSE(testsupport::isPageNotReadyNotice(notice)) << notice.toStdString();
        // Only a page a tile opened is looked at (play or pause opens none).
        if (platform::ViewController::presentationChain(window()).last() != CControllerManager::getMainController()) {
            EXPECT_EQ(testsupport::pageFaults(window()), "");
        }
        ASSERT_TRUE(testsupport::closeAllOverTheMain(window()));
    }
}

// Long pages that show the floating button: the console's output, the
// single-file page's text, the shared themes and the settings. Their last
// line or row must scroll clear of the button.
TEST_P(MenuWalk, TheEndOfALongPageScrollsClearOfTheFloatingButton)
{
    testsupport::MenuWalkDesktop desktop;
    CTextEditController* editor = launchApp();
    ASSERT_TRUE(editor);
    CMainController* main = CControllerManager::getMainController();
    QString lines;
    for (int i = 1; i <= 150; ++i)
        lines += QStringLiteral("line %1 of a text that runs on past the width of the screen of a phone\n").arg(i);
    // The page the button shows on must be the one looked at.
    auto onPage = [](platform::ViewController* page) {
        HSCButton* button = HSCButton::getHscButtonOnly();
        return button && button->isVisible() && page->view()->isAncestorOf(button);
    };

    {
        SCOPED_TRACE("console");
        CConsoleController* console = CControllerManager::getConsoleController();
        if (CIDEViewController::isIDEShowAllView())
            editor->m_AllInScreenButton()->click();
        editor->showRightView();
        ASSERT_TRUE(testsupport::waitFor(
            [&] { return console->isOnScreen() && onPage(console) && !window()->isInTransition(); }));
        console->addTheShowString(lines);
        EXPECT_EQ(testsupport::pageFaults(window()), "");
        CIDEViewController::getIDEController()->hideSideViewController(false);
    }
    {
        SCOPED_TRACE("single-file page");
        const QString path = testsupport::home() + QStringLiteral("/Documents/KeepData/otherfiles/long.txt");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        ASSERT_TRUE(testsupport::writeFile(path, lines.toUtf8()));
        CUseOpForPubFuncs::showEditFileController(true, path, main);
        CEditFileController* page = nullptr;
        ASSERT_TRUE(testsupport::waitFor([&] {
            page = dynamic_cast<CEditFileController*>(main->presentedViewController());
            return page && page->isOnScreen() && page->document() && page->document()->isLoaded() && onPage(page)
                && !window()->isInTransition();
        }));
        EXPECT_EQ(testsupport::pageFaults(window()), "");
        ASSERT_TRUE(testsupport::closeAllOverTheMain(window()));
    }
    {
        SCOPED_TRACE("shared themes");
        auto* list = CSystemThemeController::createSystemThemeController(nullptr);
        main->presentViewController(list, false);
        ASSERT_TRUE(testsupport::waitFor(
            [&] { return list->isOnScreen() && onPage(list) && !window()->isInTransition(); }));
        EXPECT_EQ(testsupport::pageFaults(window()), "");
        ASSERT_TRUE(testsupport::closeAllOverTheMain(window()));
    }
    {
        SCOPED_TRACE("settings");
        CSetController* settings = CControllerManager::getSetController();
        main->setSelectedIndex(int(main->viewControllers().indexOf(settings)));
        ASSERT_TRUE(testsupport::waitFor(
            [&] { return settings->isOnScreen() && onPage(settings) && !window()->isInTransition(); }));
        EXPECT_EQ(testsupport::pageFaults(window()), "");
    }
}

// A WAV of a tenth of a second of silence.
QByteArray silentWav()
{
    const quint32 samples = 4410;
    QByteArray wav;
    auto u32 = [&](quint32 v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](quint16 v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
    wav += "RIFF";
    u32(36 + samples * 2);
    wav += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(44100);
    u32(44100 * 2);
    u16(2);
    u16(16);
    wav += "data";
    u32(samples * 2);
    wav.append(QByteArray(int(samples * 2), '\0'));
    return wav;
}

// The floating button on the main tabs and on the pages where it used to
// lie over controls: it is on every main tab, also after the bookmark list
// came and went, and on each page it covers no control.
TEST_P(MenuWalk, TheFloatingButtonIsOnEveryMainTabButTheEditorAndCoversNoControl)
{
    testsupport::MenuWalkDesktop desktop;
    CTextEditController* editor = launchApp();
    ASSERT_TRUE(editor);
    CMainController* main = CControllerManager::getMainController();
    // The button a user sees: on top at its middle, on the page on show.
    auto shown = [&] {
        HSCButton* b = HSCButton::getHscButtonOnly();
        return b && b->isVisible() && b->window() == window()
            && window()->childAt(testsupport::windowPoint(b, b->rect().center())) == b;
    };
    // ... and at the place it found for the page as it is laid out now: it
    // answers controls that come late (the filter page's thumbnails, the key
    // row) on the next turn of the event loop, which a test under load may
    // not have given it yet.
    auto placed = [&] { return shown() && !HSCButton::getHscButtonOnly()->isPlacePending(); };
    auto settle = [&] { return testsupport::waitFor([&] { return !window()->isInTransition(); }); };
    // What lies over the page's controls, and what the button keeps from
    // scrolling clear of it.
    auto floatingFaults = [&] {
        return (testsupport::coveredControls(window()) + testsupport::controlsUnderFloatingButton(window())
                + testsupport::endsUnderFloatingButton(window()))
            .join(QLatin1Char('\n'))
            .toStdString();
    };

    for (int tab = 0; tab < int(main->viewControllers().size()); ++tab) {
        SCOPED_TRACE("main tab " + std::to_string(tab));
        main->setSelectedIndex(tab);
        ASSERT_TRUE(settle());
        // The editor shows no floating button: on a phone it fills the
        // Python tab; on a pad the console beside it carries the button.
        if (GetParam() == platform::Device::Idiom::Phone && editor->view()->isVisible()) {
            QApplication::processEvents();
            EXPECT_FALSE(shown());
            continue;
        }
        EXPECT_TRUE(testsupport::waitFor(placed));
        EXPECT_EQ(floatingFaults(), "");
    }

    {
        SCOPED_TRACE("quick-action menu");
        // Its tiles come around the button, which stays where it was tapped.
        HSCButton* b = HSCButton::getHscButtonOnly();
        ASSERT_TRUE(testsupport::waitFor(shown));
        const QPoint at = b->pos();
        testsupport::tapAt(b);
        QWidget* menu = nullptr;
        ASSERT_TRUE(testsupport::waitFor([&] {
            menu = b->parentWidget()->findChild<QWidget*>(QStringLiteral("TileMenu"));
            return menu && menu->isVisible();
        }));
        QApplication::processEvents();
        EXPECT_EQ(b->pos(), at);
        QTest::keyClick(testsupport::windowOf(b), Qt::Key_Escape);
        ASSERT_TRUE(testsupport::waitFor([&] {
            menu = b->parentWidget()->findChild<QWidget*>(QStringLiteral("TileMenu"));
            return !menu || !menu->isVisible();
        }));
        EXPECT_TRUE(testsupport::waitFor([&] { return b->pos() == b->restPlace(); }));
        EXPECT_EQ(b->pos(), at);
    }

    {
        SCOPED_TRACE("bookmark list");
        int webTab = -1;
        for (int i = 0; i < int(main->tabBar()->items().size()); ++i) {
            if (main->tabBar()->items().at(i)->title() == CLanguageManager::getGlobalValueByKey("netWork"))
                webTab = i;
        }
        ASSERT_GE(webTab, 0);
        main->setSelectedIndex(webTab);
        platform::ViewController* web = nullptr;
        ASSERT_TRUE(testsupport::waitFor([&] {
            web = CControllerManager::getScreen(CControllerManager::Slot::WebViewController);
            return web && web->isOnScreen() && !window()->isInTransition();
        }));
        auto* bookButton = web->view()->findChild<QAbstractButton*>(QStringLiteral("m_BookButton"));
        ASSERT_TRUE(testsupport::waitFor([&] { return bookButton && bookButton->isVisible(); }));
        testsupport::tapAt(bookButton);
        FPTouchView* outside = nullptr;
        ASSERT_TRUE(testsupport::waitFor([&] {
            outside = window()->findChild<FPTouchView*>();
            return (outside && outside->isVisible()) || main->presentedViewController();
        }));
        ASSERT_TRUE(settle());
        // Not inside the list.
        HSCButton* b = HSCButton::getHscButtonOnly();
        ASSERT_TRUE(b);
        EXPECT_TRUE(web->view()->isAncestorOf(b)) << b->parentWidget()->objectName().toStdString();
        if (outside && outside->isVisible())
            testsupport::tapAt(outside, outside->rect().bottomRight() - QPoint(5, 5));
        ASSERT_TRUE(testsupport::closeAllOverTheMain(window()));
        ASSERT_TRUE(testsupport::waitFor([&] { return !window()->findChild<FPTouchView*>() || !window()->findChild<FPTouchView*>()->isVisible(); }));
        EXPECT_TRUE(testsupport::waitFor(shown));
        EXPECT_TRUE(web->view()->isAncestorOf(HSCButton::getHscButtonOnly()));

        // Typing an address: the key row docked under the page keeps its
        // keys clear of the button.
        auto* field = web->view()->findChild<QLineEdit*>(QStringLiteral("m_UrlTextField"));
        ASSERT_TRUE(field);
        testsupport::tapAt(field);
        QWidget* keys = nullptr;
        ASSERT_TRUE(testsupport::waitFor([&] {
            keys = window()->findChild<QWidget*>(QStringLiteral("DLIDEKeyboardView"));
            return field->hasFocus() && keys && keys->isVisible() && field->selectedText() == field->text()
                && !HSCButton::getHscButtonOnly()->isPlacePending();
        }));
        // (The suggestions' dimmed backdrop lies over the page by design.)
        EXPECT_EQ(testsupport::controlsUnderFloatingButton(window()).join('\n').toStdString(), "");
        QTest::keyClick(testsupport::windowOf(field), Qt::Key_Escape);
    }

    // The pages, each opened over the main tab bar.
    const QString song = testsupport::home() + QStringLiteral("/Documents/KeepData/otherfiles/quiet.wav");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(song).absolutePath()));
    ASSERT_TRUE(testsupport::writeFile(song, silentWav()));
    QImage picture(600, 800, QImage::Format_RGB32);
    picture.fill(QColor(90, 140, 200));
    struct Page {
        const char* name;
        std::function<void()> open;
    };
    const std::vector<Page> pages{
        {"page transition", [&] { CUseOpForPubFuncs::showInterfaceChangeEffectController(main); }},
        {"shared themes", [&] { main->presentViewController(CSystemThemeController::createSystemThemeController(nullptr), false); }},
        {"calculator", [&] { CUseOpForPubFuncs::showCounterController(main); }},
        {"player", [&] { CUseOpForPubFuncs::showAudioPlayerController(song, main); }},
        {"filters", [&] { CImageEditPages::openFilterPage(picture, main, {}); }},
        {"word list editing",
         [&] {
             // Colours > the keyword list, in its editing mode.
             CUseOpForPubFuncs::showWordColorController(main);
             platform::ViewController* colours = nullptr;
             ASSERT_TRUE(testsupport::waitFor([&] {
                 colours = main->presentedViewController();
                 return colours && colours->isOnScreen() && !window()->isInTransition();
             }));
             auto* table = dynamic_cast<CBaseViewControllerForTableView*>(colours);
             ASSERT_TRUE(table);
             table->accessoryButtonTappedForRowWithIndexPath(table->m_TableView(), {0, 0});
             CSetKeyWordBaseController* words = nullptr;
             ASSERT_TRUE(testsupport::waitFor([&] {
                 words = dynamic_cast<CSetKeyWordBaseController*>(colours->presentedViewController());
                 return words && words->isOnScreen() && !window()->isInTransition();
             }));
             testsupport::chooseMenu(words, "edit");
             ASSERT_TRUE(words->isEditing());
         }},
    };
    for (const Page& page : pages) {
        SCOPED_TRACE(page.name);
        page.open();
        ASSERT_TRUE(testsupport::waitFor([&] {
            return platform::ViewController::presentationChain(window()).last() != main && !window()->isInTransition();
        }));
        EXPECT_TRUE(testsupport::waitFor(placed));
        // The filter page's thumbnails are its controls. They come from a
        // worker, maybe after the page is on show: the button answers them.
        auto* filters = qobject_cast<ImageFilterProcessViewController*>(
            platform::ViewController::presentationChain(window()).last());
        if (filters) {
            ASSERT_TRUE(testsupport::waitFor([&] { return filters->isThumbnailsReady() && placed(); }));
            const QRect floating(testsupport::windowPoint(HSCButton::getHscButtonOnly(), QPoint(0, 0)),
                                 HSCButton::getHscButtonOnly()->size());
            for (platform::ImageView* thumb : filters->thumbnailViews()) {
                const QRect r(testsupport::windowPoint(thumb, QPoint(0, 0)), thumb->size());
                EXPECT_FALSE(thumb->isVisible() && r.intersects(floating)) << "a thumbnail at " << r.x() << "," << r.y();
            }
        }
        // The theme cards and the words with their delete marks and grips,
        // with the list at its top and at its end.
        platform::TableView* list = nullptr;
        if (auto* themes = qobject_cast<CSystemThemeController*>(platform::ViewController::presentationChain(window()).last()))
            list = themes->m_TableView();
        if (auto* words = qobject_cast<CSetKeyWordBaseController*>(platform::ViewController::presentationChain(window()).last()))
            list = words->m_TableView();
        if (list) {
            const QRect floating(testsupport::windowPoint(HSCButton::getHscButtonOnly(), QPoint(0, 0)),
                                 HSCButton::getHscButtonOnly()->size());
            for (const bool end : {false, true}) {
                if (end)
                    list->scrollToBottom();
                else
                    list->scrollToTop();
                QApplication::processEvents();
                for (int row = 0; row < list->numberOfRowsInSection(0); ++row) {
                    const QRect card = list->rectForRowAtIndexPath({0, row}).intersected(list->viewport()->rect());
                    const QRect r(testsupport::windowPoint(list->viewport(), card.topLeft()), card.size());
                    EXPECT_FALSE(!card.isEmpty() && r.intersects(floating))
                        << "row " << row << " at " << r.x() << "," << r.y() << (end ? " at the end" : " at the top");
                }
            }
        }
        EXPECT_EQ(floatingFaults(), "");
        // Every button there says what it does, by its words or its tip.
        EXPECT_EQ(testsupport::silentButtons(window()).join(QLatin1Char('\n')).toStdString(), "");
        testsupport::ScreenWindow::shotOf(window(), QStringLiteral("floating-%1-%2")
                                                        .arg(QString::fromLatin1(page.name).replace(' ', '-'),
                                                             GetParam() == platform::Device::Idiom::Pad
                                                                 ? QStringLiteral("pad")
                                                                 : QStringLiteral("phone")));
        ASSERT_TRUE(testsupport::closeAllOverTheMain(window()));
    }

    {
        SCOPED_TRACE("console");
        main->setSelectedIndex(0);
        ASSERT_TRUE(settle());
        CConsoleController* console = CControllerManager::getConsoleController();
        if (!CIDEViewController::isIDEShowAllView())
            editor->showRightView();
        ASSERT_TRUE(testsupport::waitFor([&] { return console->isOnScreen() && !window()->isInTransition(); }));
        QString lines;
        for (int i = 1; i <= 60; ++i)
            lines += QStringLiteral("output line %1 that runs on past the width of a phone's screen\n").arg(i);
        console->addTheShowString(lines);
        EXPECT_TRUE(testsupport::waitFor(placed));
        EXPECT_EQ(floatingFaults(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Idioms, MenuWalk,
                         ::testing::Values(platform::Device::Idiom::Phone, platform::Device::Idiom::Pad),
                         [](const auto& info) {
                             return info.param == platform::Device::Idiom::Pad ? std::string("Pad")
                                                                               : std::string("Phone");
                         });

} // namespace

#include "MenuWalkTest.moc"
