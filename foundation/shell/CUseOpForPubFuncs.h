#pragma once

#include <QColor>
#include <QImage>
#include <QString>

#include <functional>

class QWidget;
class CAnimationViewController;
class CChooseColorControllerDelegate;
class CFontEditControllerDelegate;
class QColor;
namespace platform {
class DocumentInteractionController;
class ViewController;
}

// Opens the app's pages over a given screen with the chosen transition,
// shares files, images and texts through the desktop's share sheet and hands
// code to the execute panel. A page that is not built yet shows a notice
// naming it.
class CUseOpForPubFuncs {
public:
    // Sharing.
    static void shareFile(const QString& fullPath, QWidget* view);
    static void shareImage(const QImage& image, const QString& text, platform::ViewController* controller,
                           QWidget* sourceView, bool isAddToText);
    static void shareImage(const QImage& image, const QString& text, platform::ViewController* controller,
                           QWidget* sourceView);
    static void shareImage(const QImage& image, const QString& text, platform::ViewController* controller);
    // The items a share sheet offers: the text (with the promotion line when
    // isAddToText) and the image; the promotion line alone when neither is
    // given.
    struct ShareItems {
        QString text;
        QImage image;
    };
    static ShareItems shareItems(const QImage& image, const QString& text, bool isAddToText);
    // "myBestLove: <name>  <store link>\notherTutorals: <publisher site>".
    static QString promotionLine();
    // The one object that offers files to other applications (made on the
    // first shareFile).
    static platform::DocumentInteractionController* documentInteractionController();

    // The image page on a picture, or on the file at the path when the
    // picture is null.
    static void editImage(const QImage& image, platform::ViewController* controller, const QString& fullPath);
    static void startFtpHttpController(bool isShowFileSystem, const QString& andPath,
                                       platform::ViewController* controller);
    static void startPubHttpController(bool isShowFileSystem, const QString& andPath,
                                       platform::ViewController* controller);
    static void showFileSystem(const QString& fullPath, bool isEdit, bool isEditText,
                               platform::ViewController* controller, const QString& scrollToFileName);
    static void showFileSystem(const QString& fullPath, bool isEdit, bool isEditText,
                               platform::ViewController* controller);
    static void showFileSystem(const QString& fullPath, bool isEdit, bool isEditText,
                               platform::ViewController* controller, const QString& scrollToFileName,
                               const std::function<void()>& completion);
    static void showFileSystemForFileTran(const QString& fullPath, bool isEdit, bool isEditText,
                                          platform::ViewController* controller, const QString& scrollToFileName);
    static void showFileSystemForFileTran(const QString& fullPath, bool isEdit, bool isEditText,
                                          platform::ViewController* controller);
    static void showAudioPlayerController(const QString& fullPath, platform::ViewController* controller);
    static void showAudioPlayerControllerNoClose(const QString& fullPath, platform::ViewController* controller);
    static bool isAudioPlayerPlaying();
    static void checkStartOrStopPlayer(platform::ViewController* controller);
    static void showChmBrowserController(const QString& fullPath, platform::ViewController* controller);
    static void showChooseEffectIconController(platform::ViewController* controller);
    static void showCounterController(platform::ViewController* controller);
    static void showClockController(platform::ViewController* controller);
    static void showInterfaceChangeEffectController(platform::ViewController* controller);
    // The tab-bar order page over the screen.
    static void showInterfaceSetController(platform::ViewController* controller);
    static void showFontController(platform::ViewController* controller, CFontEditControllerDelegate* delegate);
    static void showLanguangController(platform::ViewController* controller);
    static void showLightController(platform::ViewController* controller);
    static void showSetPassWordController(platform::ViewController* controller);
    static void showMyAppController(platform::ViewController* controller);
    static void showAboutController(platform::ViewController* controller);
    static void showYourNameController(platform::ViewController* controller);
    // The PDF reader on a file; a file that holds no readable PDF goes to
    // the quick preview.
    static void showPdfController(platform::ViewController* controller, const QString& fullPath);
    static void showScanBarCodeController(platform::ViewController* controller);
    static void showGeneralQrCodeController(const QString& text, platform::ViewController* controller);
    static void showVoiceController(platform::ViewController* controller);
    // The key-row editor over the screen.
    static void showKoKeyEditController(platform::ViewController* controller);
    static void showWebViewPopController(platform::ViewController* controller, const QString& url);
    static void showWebViewPopController(platform::ViewController* controller, const QString& htmlText,
                                         const QString& localPath);
    static void showWordColorController(platform::ViewController* controller);
    // The colour chooser over the screen, starting at a colour; the delegate
    // hears the confirmed colour.
    static void showChooseColorController(platform::ViewController* controller,
                                          CChooseColorControllerDelegate* delegate, const QColor& startColor);
    // The same with a function that hears the confirmed colour.
    static void showChooseColorController(platform::ViewController* controller, const QColor& start,
                                          const std::function<void(const QColor&)>& sure);
    // The theme settings page over the screen.
    static void showThemeController(platform::ViewController* controller);
    // The single-file editor page on a file.
    static void showEditFileController(bool isEdit, const QString& fullPath, platform::ViewController* controller);
    // The file in a tab of the code editor, the IDE's side pane slid away.
    static void changeOneFullPath(const QString& fullPath, bool isEdit);
    static void showEditFileRtController(bool isEdit, const QString& fullPath, platform::ViewController* controller);
    static void showNewFuncsController(platform::ViewController* controller);
    static void openFileUseSysBrowser(const QString& fullPath, platform::ViewController* controller);
    static void openPeerFileStateController(platform::ViewController* controller);
    static void openPeerFileStateControllerForRecv(platform::ViewController* controller);
    static void showLineSpacingController(platform::ViewController* controller);
    // The page of the code text's look that a code screen's menu entry opens
    // ("textFont", "codeColor", "lineSpace"); false for any other entry.
    static bool showCodeLookPage(const QString& key, platform::ViewController* controller,
                                 CFontEditControllerDelegate* fontDelegate);
    // Runs code once in the execute panel over the screen, after stopping
    // the console's run; nothing when both code and path are empty.
    static void showTheTextToSomeWhere(const QString& code, CAnimationViewController* con, const QString& localPath,
                                       bool isInDebuger);
    static void showTheTextToSomeWhere(const QString& code, CAnimationViewController* con, const QString& localPath);
    // The search options page over the screen.
    static void openSearchSetController(platform::ViewController* controller);
    static void showClassicExercisesController(platform::ViewController*) {}
    static void showBreakPointController(platform::ViewController*) {}
    static void callPhoneJust(const QString&) {}
    static bool isCanExecuteCodeWithLibs(const QString&) { return true; }
    static bool isEnterFromBackGroundOnce();
    // Stops the console's run.
    static void stopConsoleExecute();

    // A page that is not built yet: a notice naming it (by its title key),
    // with a detail line when one is given.
    static void showPagePlaceholder(const QString& titleKey, platform::ViewController* controller,
                                    const QString& detail = QString());
    // Puts a non-empty text on the pasteboard (also as
    // "public.utf8-plain-text") and says so; nothing for an empty text.
    static void copyContents(const QString& text);
};
