#pragma once
#include <QObject>
#include <QString>

#include <functional>

namespace platform {
class ViewController;
}

// Pushes a changed setting to every long-lived screen: the main screens of
// the registry and the pages below while they exist; a screen that does not
// exist is skipped. Receivers are told in a fixed order, on the main thread.
class CUserOpToFlush {
public:
    static void flushBackView();
    static void flushTextColor();
    static void flushLanguage();
    // The notice (of platform::NotificationCenter) that flushLanguage posts
    // last: every open page looks its texts up again.
    static QString languageChangedNotice();
    static void flushAnimation();
    static void flushHadChangeParserUnitLists();
    static void flushHadChangeColorOrFont();
    static void clearChangeInterfaceGestures(platform::ViewController* controller);
    static void flushChangeInterfaceAnimation(bool isTypeOnly, platform::ViewController* con);
    static void flushTheKOKeyBoard();
    static void flushUseCreateTheKOKeyBoard();
    static void flushTheKOKeyBoardIsShow();
    static void flushCloseHelp();
    // Switches the app's banner on or off on the main screens that exist and
    // on the single-file editor page; nothing in the app switches it on.
    static void clearOrShowAds(bool isShow);

    // The long-lived pages outside the main-screen registry.
    enum class Page { EditFile, FileBrowser, AudioPlayer };
    // What a page does on each broadcast; a hook left empty is skipped.
    struct Hooks {
        // A new background: redraw and restyle the bar.
        std::function<void()> backView;
        std::function<void()> textColor;
        std::function<void()> language;
        std::function<void()> parserUnitLists;
        std::function<void()> colorOrFont;
        std::function<void()> clearGestures;
        std::function<void()> interfaceAnimation;
        // The code-key row: new key labels, rows made again, shown or hidden.
        std::function<void()> keyRowLabels;
        std::function<void()> keyRowRecreate;
        std::function<void()> keyRowIsShow;
    };
    // A page takes part while `owner` lives (no owner: until removed);
    // registering again replaces the page's hooks.
    static void registerPage(Page page, QObject* owner, const Hooks& hooks);
    static void removePage(Page page);
};
