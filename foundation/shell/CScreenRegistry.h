#pragma once
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class CAnimationViewController;
class CChooseColorControllerDelegate;
class QColor;
class QPoint;
class QWidget;
namespace platform {
class ViewController;
}

// What the libraries above the shell put into it at start, so that the shell
// makes and opens their screens without including them: the tabs of the main
// tab bar and the pages its openers lead to. The app fills it before its first
// screen is made; an opener nobody filled does nothing. Main thread only.
class CScreenRegistry {
public:
    // A tab of the main tab bar: its name in the stored tab order, the text
    // key of its title, its image, and the factory of its screen.
    struct Tab {
        QString name;
        QString titleKey;
        QString image;
        std::function<platform::ViewController*()> make;
    };
    // Adds a tab after the others, or replaces the one of the same name.
    static void addTab(const Tab& tab);
    // The tabs in the order they were added, which is the order their
    // screens are made in.
    static QList<Tab> tabs();

    // The pages of CUseOpForPubFuncs that belong to higher libraries.
    struct Pages {
        // Opens a file on the single-file editor page over a screen.
        std::function<void(platform::ViewController* over, const QString& fullPath, bool editable)> editFile;
        // Opens a file in a tab of the code editor (or selects its tab), and
        // slides the IDE's side pane away.
        std::function<void(const QString& fullPath, bool editable)> editFileInTab;
        // Makes the search options page.
        std::function<platform::ViewController*()> searchSettings;
        // Puts back the built-in theme: settings, skin and syntax colours.
        std::function<void()> beginTheme;
        // Stops the console's run.
        std::function<void()> stopConsoleRun;
        // Runs code once in the execute panel over a screen.
        std::function<void(const QString& code, CAnimationViewController* over, const QString& localPath,
                           bool isInDebuger)>
            runCodeOnce;
        // Opens the document handed to the app while it started, over a screen.
        std::function<void(platform::ViewController* over)> openPendingDocument;
        // Makes the PDF reader on a file; null when the file holds no
        // readable document.
        std::function<platform::ViewController*(const QString& fullPath)> pdfReader;
        // Gets the readers (PDF, CHM, the pop-up browsers and the browser
        // tab) ready without holding the main thread, a busy sign over
        // `over` meanwhile, then runs `then` on it: at once when they are
        // ready, else once they are (and also when they could not be made
        // ready: their pages then make nothing).
        std::function<void(platform::ViewController* over, std::function<void()> then)> prepareReaders;
        // The same for a way into a web view (the browser tab, the pop-up
        // browsers, the CHM reader), which also starts the web engine, in a
        // turn of its own before `then`.
        std::function<void(platform::ViewController* over, std::function<void()> then)> prepareWebReaders;
        // Starts the web engine once (the readers' module gives it).
        std::function<void()> startWebEngine;
        // Plays a sound of the settings' list (only while sounds are on).
        std::function<void(const QString& name)> playSysSound;
        // The app delegate: whether the lock screen of the return from the
        // background is up, and forgetting it.
        std::function<bool()> isEnterFromBackGroundOnce;
        std::function<void()> clearShowOnce;
        // The audio player: whether it plays, stopping it, and starting it
        // over a screen.
        std::function<bool()> isAudioInPlay;
        std::function<void()> stopAudioPlay;
        std::function<void(platform::ViewController* over)> startAudioPlay;
        // Presents the file manager on a folder over a screen (operations
        // allowed, text editable, an entry to select or empty), then runs
        // the completion once it is on screen.
        std::function<void(const QString& fullPath, bool isEdit, bool isEditText, platform::ViewController* over,
                           const QString& scrollToFileName, const std::function<void()>& completion)>
            fileSystem;
        // Makes the MD5 page.
        std::function<platform::ViewController*()> md5Page;
        // Presents the file-sending browser on a folder over a screen
        // (operations allowed, text editable, an entry to select or empty).
        std::function<void(const QString& fullPath, bool isEdit, bool isEditText, platform::ViewController* over,
                           const QString& scrollToFileName)>
            fileSystemForFileTran;
        // Presents the quick preview of a file (and the other files of its
        // folder) over a screen.
        std::function<void(const QString& fullPath, platform::ViewController* over)> quickPreview;
        // Presents the Wi-Fi transfer screen, or the publishing screen, serving
        // a folder over a screen (with or without its received-files button).
        std::function<void(bool isShowFileSystem, const QString& path, platform::ViewController* over)> ftpHttp;
        std::function<void(bool isShowFileSystem, const QString& path, platform::ViewController* over)> pubHttp;
        // Makes the pop-up browser on an address (a URL text or a path), or
        // on HTML text with its base (a local path, or null).
        std::function<platform::ViewController*(const QString& url)> webViewPop;
        std::function<platform::ViewController*(const QString& htmlText, const QString& localPath)> webViewPopHtml;
        // Hands a received peer packet to the nearby-transfer protocol.
        std::function<void(const QVariant& packet)> protocolDistribution;
        // Makes the colour chooser on a start colour for a delegate (null:
        // nothing to show).
        std::function<platform::ViewController*(CChooseColorControllerDelegate* delegate, const QColor& startColor)>
            chooseColor;
        // Presents the image page on a picture and its file over a screen (a
        // null picture with a path: the page reads the file itself).
        std::function<void(const QImage& image, platform::ViewController* over, const QString& fullPath)> editImage;
        // The editing pages of the image page: each is presented over the
        // screen with the picture and, when the user confirms, closes and
        // hands the edited picture to `done` (never called on cancel).
        using ImageEditPage = std::function<void(const QImage& image, platform::ViewController* over,
                                                 const std::function<void(const QImage& edited)>& done)>;
        ImageEditPage cropImage;   // cropping
        ImageEditPage filterImage; // colour looks
        ImageEditPage drawImage;   // drawing, the picture fitted into the canvas
        ImageEditPage bubbleImage; // speech bubbles
        ImageEditPage blurImage;   // blur with a tint
        // Makes the theme settings page.
        std::function<platform::ViewController*()> themePage;
        // Makes the word-colour page (syntax colours and their word lists).
        std::function<platform::ViewController*()> wordColorPage;
        // Makes the key-group page of the code-key row.
        std::function<platform::ViewController*()> koKeyEditPage;
        // Makes the calculator page.
        std::function<platform::ViewController*()> counterPage;
        // Makes the tab-bar order page.
        std::function<platform::ViewController*()> interfaceSetPage;
        // Makes the page choosing the background animation's icon.
        std::function<platform::ViewController*()> effectIconPage;
        // Makes the page transition settings page.
        std::function<platform::ViewController*()> effectEditPage;
        // Opens a rich-text note on its page over a screen.
        std::function<void(platform::ViewController* over, const QString& fullPath, bool editable)> editFileRt;
        // Makes the clock page.
        std::function<platform::ViewController*()> clockPage;
        // Makes the CHM reader on a file (it opens as the current document).
        std::function<platform::ViewController*(const QString& fullPath)> chmReader;
        // Pops up the quick-action tiles around a point of a view, over a screen.
        std::function<void(QWidget* view, const QPoint& point, platform::ViewController* over)> tileMenu;
        // Makes the what's-new page.
        std::function<platform::ViewController*()> newFuncsPage;
        // Makes the tip-sound page.
        std::function<platform::ViewController*()> voicePage;
        // Records from the microphone into a new file with the recording
        // panel over a view; `finished` gets the file's path once the
        // recording stopped (the file is gone when it was cancelled). False,
        // with the reason shown, when the recording could not start.
        std::function<bool(const QString& fullPath, QWidget* hudView,
                           const std::function<void(const QString& fullPath)>& finished)>
            recordVoice;
        // Presents the audio player on a file's folder over a screen: the
        // live player that plays on after closing, or a page of its own.
        std::function<void(const QString& fullPath, platform::ViewController* over, bool live)> audioPlayer;
        // Opens the code scanner over a screen (the screen takes the result
        // when it is a scanner delegate, else the result page shows it).
        std::function<void(platform::ViewController* over)> scanCode;
        // Makes the QR maker on a text (empty: nothing to encode yet).
        std::function<platform::ViewController*(const QString& text)> qrCodePage;
        // Makes the torch page.
        std::function<platform::ViewController*()> lightPage;
        // Presents the nearby-transfer state page over a screen (on the
        // received files or on the sent ones).
        std::function<void(platform::ViewController* over, bool showRecv)> peerFileState;
        // Presents the chooser of connected nearby devices over a screen; it
        // sends the files there, each named newFolderName + its path below basePath.
        std::function<void(const QStringList& files, const QString& basePath, const QString& newFolderName,
                           platform::ViewController* over)>
            sendToNearFriends;
        // Makes the app's share page on a text and a picture (either may be empty).
        std::function<platform::ViewController*(const QString& text, const QImage& image)> sharePage;
        // Makes the about page.
        std::function<platform::ViewController*()> aboutPage;
    };
    static Pages& pages();

    // Forgets every tab and page (tests).
    static void clearForTesting();
};
