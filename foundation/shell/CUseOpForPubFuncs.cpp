/*
 * Opens the app's pages, shares text, images and files, copies text and starts code runs for
 * callers that need not know the screens involved. Most page methods look up a function in
 * CScreenRegistry's pages when called, and an empty entry mostly ends in showPagePlaceholder,
 * which shows a notice instead. The CHM, PDF and web pages first wait in whenReadersReady and look
 * their entry up again afterwards. The share sheet and the open-in menu both report back through
 * shareDone.
 */
#include "foundation/shell/CUseOpForPubFuncs.h"

#include "appearance/CEffectManager.h"
#include "appearance/CNotifyController.h"
#include "foundation/shell/CChooseColorControllerDelegate.h"
#include "foundation/shell/CCodeFontDelegate.h"
#include "foundation/shell/CFontEditController.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/shell/CLanguageChooseController.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CLineSpaceController.h"
#include "foundation/shell/CMyAppController.h"
#include "foundation/shell/CPassWordSetController.h"
#include "foundation/shell/CScreenRegistry.h"
#include "foundation/engine/CSelfSettingData.h"
#include "platform/widgets/DocumentInteractionController.h"
#include "platform/widgets/ShareSheet.h"
#include "platform/widgets/ViewController.h"

#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

#include <memory>

namespace {

// A parameter called text hides this helper inside a method, which is why copyContents has to go
// to CLanguageManager directly.
QString text(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}

// Put together anew for each share instead of being cached, so the words and the locale are those
// of the language in use at that moment.
platform::ShareSheet::Texts shareTexts()
{
    platform::ShareSheet::Texts t;
    t.title = text("shareCode");
    t.copy = text("shareCopy");
    t.openWith = text("shareOpenWith");
    t.saveTo = text("shareSaveTo");
    t.cancel = text("cancel");
    t.chooseFolder = text("shareChooseFolder");
    t.textFileName = text("shareTextFile");
    t.imageFileName = text("shareImageFile");
    t.textKind = text("shareTextKind");
    t.imageKind = text("shareImageKind");
    // The locale has just two outcomes: whatever isCn does not claim is treated as English.
    t.locale = QLocale(CLanguageManager::isCn() ? QLocale::Chinese : QLocale::English);
    return t;
}

// The notice after a route of the share sheet.
void shareDone(platform::ShareSheet::Route route, bool ok, const QStringList& paths)
{
    using Route = platform::ShareSheet::Route;
    switch (route) {
    case Route::Copy:
        CNotifyController::notify(text("copySuccess"));
        break;
    case Route::OpenWith:
        // Opening with another program speaks up on failure only, while saving reports both
        // outcomes.
        if (!ok)
            CNotifyController::notify(text("shareOpenFailed"));
        break;
    case Route::SaveTo:
        // The notice names the folder, not the file: a first path of /home/me/a.txt shows
        // /home/me, with backslashes on Windows. value(0) gives an empty string for an empty list,
        // where an index access would not be allowed.
        if (ok)
            CNotifyController::notify(text("shareSavedIn") + QStringLiteral(": ")
                                      + QDir::toNativeSeparators(QFileInfo(paths.value(0)).absolutePath()));
        else
            CNotifyController::notify(text("shareSaveFailed"));
        break;
    }
}

// Runs open once the readers are ready (at once when they are), and for a
// web view the web engine too, over the screen given; dropped when that
// screen went meanwhile.
void whenReadersReady(platform::ViewController* over, std::function<void(platform::ViewController*)> open,
                      bool web = false)
{
    const CScreenRegistry::Pages& pages = CScreenRegistry::pages();
    // A web page falls back to the plain preparation when no web one is registered, so it still
    // waits for the readers.
    const auto& prepare = web && pages.prepareWebReaders ? pages.prepareWebReaders : pages.prepareReaders;
    // With nothing to wait for, open runs before this function returns. Callers therefore can't
    // count on it running later.
    if (!prepare) {
        open(over);
        return;
    }
    // The wait may outlast the screen, so the callback holds a guarded pointer that turns null
    // when the screen is destroyed.
    QPointer<platform::ViewController> guard(over);
    // A null guard alone is ambiguous, and given settles it. If over was null from the start,
    // given is false and open runs with null; if over was destroyed during the wait, given is
    // true, the guard is null and open is dropped. The function itself is moved into the callback,
    // as the callback can outlive this call.
    prepare(over, [guard, given = over != nullptr, open = std::move(open)] {
        if (!given || guard)
            open(guard.data());
    });
}

// Whether the file starts like a PDF document.
bool looksLikePdf(const QString& fullPath)
{
    // Decides by the first five bytes and not by the file name. A file that can't be opened or is
    // shorter than that answers false.
    QFile f(fullPath);
    return f.open(QIODevice::ReadOnly) && f.read(5) == "%PDF-";
}

} // namespace

// ---- sharing -------------------------------------------------------------------

platform::DocumentInteractionController* CUseOpForPubFuncs::documentInteractionController()
{
    // Lives to the end of the process, like the other shared helpers.
    static auto* controller = new platform::DocumentInteractionController(QUrl());
    return controller;
}

void CUseOpForPubFuncs::shareFile(const QString& fullPath, QWidget* view)
{
    // One controller serves all calls, so its address has to be set before each showing, and a new
    // share replaces the file of the one before.
    platform::DocumentInteractionController* doc = documentInteractionController();
    doc->setUrl(QUrl::fromLocalFile(fullPath));
    doc->presentOpenInMenu(view, shareTexts(), shareDone);
}

// Gives two lines: the app's name and address after a label, then the main site's address after
// another. shareItems appends it to shared text or uses it alone.
QString CUseOpForPubFuncs::promotionLine()
{
    const std::unique_ptr<CSelfSettingData> self = CSelfSettingData::createSelfSettingData();
    return text("myBestLove") + QStringLiteral(":") + self->getName() + QStringLiteral("  ") + self->getUrlStr()
           + QStringLiteral("\n") + text("otherTutorals") + QStringLiteral(":")
           + QStringLiteral("https://%1/").arg(CGlobals::getGlobals()->getMainUrl());
}

// Works out what is shared, so that something is left even when the caller brings nothing. Text
// "hi" with isAddToText becomes "hi", a blank line and the promotion; without the flag it stays
// "hi". An image without text goes out with no words, and only when both are missing does the
// promotion stand alone.
CUseOpForPubFuncs::ShareItems CUseOpForPubFuncs::shareItems(const QImage& image, const QString& text,
                                                           bool isAddToText)
{
    ShareItems items;
    items.image = image;
    if (!text.isEmpty())
        items.text = isAddToText ? QStringLiteral("%1\n\n%2").arg(text, promotionLine()) : text;
    else if (image.isNull())
        items.text = promotionLine();
    return items;
}

void CUseOpForPubFuncs::shareImage(const QImage& image, const QString& text, platform::ViewController* controller,
                                   QWidget* sourceView, bool isAddToText)
{
    const ShareItems items = shareItems(image, text, isAddToText);
    platform::ShareSheet::show(controller, {items.text, items.image, QString()}, shareTexts(), sourceView, shareDone);
}

void CUseOpForPubFuncs::shareImage(const QImage& image, const QString& text, platform::ViewController* controller,
                                   QWidget* sourceView)
{
    // Leaving the flag out means the promotion is added to any text.
    shareImage(image, text, controller, sourceView, true);
}

void CUseOpForPubFuncs::shareImage(const QImage& image, const QString& text, platform::ViewController* controller)
{
    // A registered share page gets the text and image just as they came, without the promotion.
    // The sheet is the fallback here, shown with no source view and with the promotion added to
    // the text.
    if (const auto& make = CScreenRegistry::pages().sharePage)
        CEffectManager::presentViewControllerEffect(make(text, image), controller);
    else
        shareImage(image, text, controller, nullptr, true);
}

// ---- pages -----------------------------------------------------------------------

void CUseOpForPubFuncs::editImage(const QImage& image, platform::ViewController* controller, const QString& fullPath)
{
    // Entries used as open, like this one, receive the controller and are left to do the showing.
    // Those used as make only build a page, which is then presented here.
    if (const auto& open = CScreenRegistry::pages().editImage)
        open(image, controller, fullPath);
    else
        showPagePlaceholder(QStringLiteral("pageImageEditor"), controller);
}

void CUseOpForPubFuncs::startFtpHttpController(bool isShowFileSystem, const QString& andPath,
                                               platform::ViewController* controller)
{
    if (const auto& open = CScreenRegistry::pages().ftpHttp)
        open(isShowFileSystem, andPath, controller);
    else
        showPagePlaceholder(QStringLiteral("pageWifiTransfer"), controller);
}

void CUseOpForPubFuncs::startPubHttpController(bool isShowFileSystem, const QString& andPath,
                                               platform::ViewController* controller)
{
    if (const auto& open = CScreenRegistry::pages().pubHttp)
        open(isShowFileSystem, andPath, controller);
    else
        showPagePlaceholder(QStringLiteral("pagePublish"), controller);
}

void CUseOpForPubFuncs::showFileSystem(const QString& fullPath, bool isEdit, bool isEditText,
                                       platform::ViewController* controller, const QString& scrollToFileName)
{
    // The empty braces stand for no completion; the overload with six parameters does the work for
    // all three.
    showFileSystem(fullPath, isEdit, isEditText, controller, scrollToFileName, {});
}

void CUseOpForPubFuncs::showFileSystem(const QString& fullPath, bool isEdit, bool isEditText,
                                       platform::ViewController* controller)
{
    // An empty name means that no file is to be scrolled to.
    showFileSystem(fullPath, isEdit, isEditText, controller, QString());
}

void CUseOpForPubFuncs::showFileSystem(const QString& fullPath, bool isEdit, bool isEditText,
                                       platform::ViewController* controller, const QString& scrollToFileName,
                                       const std::function<void()>& completion)
{
    // The completion has to run on both paths. Without a file manager it is called here right
    // after the notice, so a caller that continues in it does not get stuck; otherwise it is
    // handed on to the entry. The test before the call is needed because calling an empty
    // std::function throws.
    const auto& open = CScreenRegistry::pages().fileSystem;
    if (!open) {
        showPagePlaceholder(QStringLiteral("pageFileManager"), controller);
        if (completion)
            completion();
        return;
    }
    open(fullPath, isEdit, isEditText, controller, scrollToFileName, completion);
}

void CUseOpForPubFuncs::showFileSystemForFileTran(const QString& fullPath, bool isEdit, bool isEditText,
                                                  platform::ViewController* controller,
                                                  const QString& scrollToFileName)
{
    // Unlike showFileSystem, this entry takes no completion, so a caller has no way to learn from
    // here when the page is up.
    if (const auto& open = CScreenRegistry::pages().fileSystemForFileTran)
        open(fullPath, isEdit, isEditText, controller, scrollToFileName);
    else
        showPagePlaceholder(QStringLiteral("pageFileSend"), controller);
}

void CUseOpForPubFuncs::showFileSystemForFileTran(const QString& fullPath, bool isEdit, bool isEditText,
                                                  platform::ViewController* controller)
{
    showFileSystemForFileTran(fullPath, isEdit, isEditText, controller, QString());
}

void CUseOpForPubFuncs::showAudioPlayerController(const QString& fullPath, platform::ViewController* controller)
{
    // The last argument is all that separates this method from showAudioPlayerControllerNoClose,
    // which passes true to the same entry.
    if (const auto& open = CScreenRegistry::pages().audioPlayer)
        open(fullPath, controller, false);
    else
        showPagePlaceholder(QStringLiteral("pageAudioPlayer"), controller);
}

void CUseOpForPubFuncs::showAudioPlayerControllerNoClose(const QString& fullPath,
                                                         platform::ViewController* controller)
{
    if (const auto& open = CScreenRegistry::pages().audioPlayer)
        open(fullPath, controller, true);
    else
        showPagePlaceholder(QStringLiteral("pageAudioPlayer"), controller);
}

bool CUseOpForPubFuncs::isAudioPlayerPlaying()
{
    // With no player registered the answer is false, which sends checkStartOrStopPlayer on to its
    // starting branch.
    const auto& playing = CScreenRegistry::pages().isAudioInPlay;
    return playing && playing();
}

void CUseOpForPubFuncs::checkStartOrStopPlayer(platform::ViewController* controller)
{
    // Acts as a toggle: a playing player is stopped, otherwise one is started over the controller.
    // The notice appears only when nothing plays and no start entry exists; a missing stop entry
    // is passed over silently.
    const CScreenRegistry::Pages& pages = CScreenRegistry::pages();
    if (isAudioPlayerPlaying()) {
        if (pages.stopAudioPlay)
            pages.stopAudioPlay();
    } else if (pages.startAudioPlay) {
        pages.startAudioPlay(controller);
    } else {
        showPagePlaceholder(QStringLiteral("pageAudioPlayer"), controller);
    }
}

void CUseOpForPubFuncs::showChmBrowserController(const QString& fullPath, platform::ViewController* controller)
{
    // Tested before the wait, so a missing reader gives its notice at once and no preparation is
    // started for it.
    if (!CScreenRegistry::pages().chmReader) {
        showPagePlaceholder(QStringLiteral("pageChmReader"), controller);
        return;
    }
    whenReadersReady(
        controller,
        [fullPath](platform::ViewController* over) {
            // The entry is read again because this may run long after the first test. The page
            // goes over the screen handed back by whenReadersReady, not over the controller of the
            // original call, which may be gone by then. A null page ends the attempt without a
            // notice.
            if (const auto& make = CScreenRegistry::pages().chmReader)
                if (platform::ViewController* page = make(fullPath))
                    CEffectManager::presentViewControllerEffect(page, over);
        },
        true);
}

void CUseOpForPubFuncs::showChooseEffectIconController(platform::ViewController* controller)
{
    if (const auto& make = CScreenRegistry::pages().effectIconPage)
        CEffectManager::presentViewControllerEffect(make(), controller);
    else
        showPagePlaceholder(QStringLiteral("pageEffectIcon"), controller);
}

void CUseOpForPubFuncs::showCounterController(platform::ViewController* controller)
{
    if (const auto& make = CScreenRegistry::pages().counterPage)
        CEffectManager::presentViewControllerEffect(make(), controller);
    else
        showPagePlaceholder(QStringLiteral("pageCalculator"), controller);
}

void CUseOpForPubFuncs::showClockController(platform::ViewController* controller)
{
    if (const auto& make = CScreenRegistry::pages().clockPage)
        CEffectManager::presentViewControllerEffect(make(), controller);
    else
        showPagePlaceholder(QStringLiteral("pageClock"), controller);
}

void CUseOpForPubFuncs::showInterfaceChangeEffectController(platform::ViewController* controller)
{
    if (const auto& make = CScreenRegistry::pages().effectEditPage)
        CEffectManager::presentViewControllerEffect(make(), controller);
    else
        showPagePlaceholder(QStringLiteral("pageTransitions"), controller);
}

void CUseOpForPubFuncs::showInterfaceSetController(platform::ViewController* controller)
{
    if (const auto& make = CScreenRegistry::pages().interfaceSetPage)
        CEffectManager::presentViewControllerEffect(make(), controller);
    else
        showPagePlaceholder(QStringLiteral("tarbarsetting"), controller);
}

void CUseOpForPubFuncs::showFontController(platform::ViewController* controller, CFontEditControllerDelegate* delegate)
{
    // Without a delegate the page edits the code font.
    static CCodeFontDelegate codeFont;
    // The fallback delegate is static, so its address stays valid after this method returns, and
    // calls without a delegate share it. A delegate passed in goes on as a bare pointer: nothing
    // here takes ownership of it.
    CEffectManager::presentViewControllerEffect(CFontEditController::createFontEditController(delegate ? delegate : &codeFont),
                                                controller);
}

void CUseOpForPubFuncs::showChooseColorController(platform::ViewController* controller,
                                                  CChooseColorControllerDelegate* delegate, const QColor& startColor)
{
    // A missing entry and a null page are different cases: only the first brings the notice, the
    // second shows nothing.
    if (const auto& make = CScreenRegistry::pages().chooseColor) {
        if (platform::ViewController* page = make(delegate, startColor))
            CEffectManager::presentViewControllerEffect(page, controller);
        return;
    }
    showPagePlaceholder(QStringLiteral("color"), controller);
}

void CUseOpForPubFuncs::showLanguangController(platform::ViewController* controller)
{
    // The language page is created directly from its class, so it needs no registry entry and has
    // no placeholder branch. The password, app list, line spacing and font pages work the same
    // way.
    CEffectManager::presentViewControllerEffect(CLanguageChooseController::createLanguageChooseController(), controller);
}

void CUseOpForPubFuncs::showLightController(platform::ViewController* controller)
{
    if (const auto& make = CScreenRegistry::pages().lightPage)
        CEffectManager::presentViewControllerEffect(make(), controller);
    else
        showPagePlaceholder(QStringLiteral("pageFlashlight"), controller);
}

void CUseOpForPubFuncs::showSetPassWordController(platform::ViewController* controller)
{
    CEffectManager::presentViewControllerEffect(CPassWordSetController::createPasswordSetController(), controller);
}

void CUseOpForPubFuncs::showMyAppController(platform::ViewController* controller)
{
    CEffectManager::presentViewControllerEffect(CMyAppController::createMyAppController(), controller);
}

void CUseOpForPubFuncs::showAboutController(platform::ViewController* controller)
{
    if (const auto& make = CScreenRegistry::pages().aboutPage)
        CEffectManager::presentViewControllerEffect(make(), controller);
    else
        showPagePlaceholder(QStringLiteral("about"), controller);
}

void CUseOpForPubFuncs::showYourNameController(platform::ViewController* controller)
{
    if (const auto& make = CScreenRegistry::pages().md5Page)
        CEffectManager::presentViewControllerEffect(make(), controller);
    else
        showPagePlaceholder(QStringLiteral("pageMd5"), controller);
}

// Tries up to three ways. A registered reader comes first, and if it returns null for this file
// the quick preview takes over. Without a reader, a file with the PDF mark gets a notice that
// carries its path, and other files go straight to the preview.
void CUseOpForPubFuncs::showPdfController(platform::ViewController* controller, const QString& fullPath)
{
    if (CScreenRegistry::pages().pdfReader) {
        // The web flag is left at false, so this waits for the plain readers and not for the web
        // engine.
        whenReadersReady(controller, [fullPath](platform::ViewController* over) {
            const auto& reader = CScreenRegistry::pages().pdfReader;
            // An entry that has vanished during the wait is treated like a reader that refuses the
            // file: both give null and lead to the preview.
            if (platform::ViewController* page = reader ? reader(fullPath) : nullptr)
                CEffectManager::presentViewControllerEffect(page, over);
            else
                openFileUseSysBrowser(fullPath, over);
        });
        return;
    }
    // Judged by content, so a PDF named a.txt still gets the notice, while a text file named a.pdf
    // goes to the preview.
    if (looksLikePdf(fullPath))
        showPagePlaceholder(QStringLiteral("pdfReader"), controller, fullPath);
    else
        openFileUseSysBrowser(fullPath, controller);
}

void CUseOpForPubFuncs::showScanBarCodeController(platform::ViewController* controller)
{
    if (const auto& open = CScreenRegistry::pages().scanCode)
        open(controller);
    else
        showPagePlaceholder(QStringLiteral("scanBarCode"), controller);
}

void CUseOpForPubFuncs::showGeneralQrCodeController(const QString& text, platform::ViewController* controller)
{
    // The text is passed on as it is, empty or not; the page has to cope with both.
    if (const auto& make = CScreenRegistry::pages().qrCodePage)
        CEffectManager::presentViewControllerEffect(make(text), controller);
    else
        showPagePlaceholder(QStringLiteral("generalBarCode"), controller);
}

void CUseOpForPubFuncs::showVoiceController(platform::ViewController* controller)
{
    if (const auto& make = CScreenRegistry::pages().voicePage)
        CEffectManager::presentViewControllerEffect(make(), controller);
    else
        showPagePlaceholder(QStringLiteral("pageVoice"), controller);
}

void CUseOpForPubFuncs::showKoKeyEditController(platform::ViewController* controller)
{
    if (const auto& make = CScreenRegistry::pages().koKeyEditPage)
        CEffectManager::presentViewControllerEffect(make(), controller);
    else
        showPagePlaceholder(QStringLiteral("koKeyEdit"), controller);
}

void CUseOpForPubFuncs::showWebViewPopController(platform::ViewController* controller, const QString& url)
{
    // Follows the same steps as showChmBrowserController: test the entry, wait for the readers and
    // the web engine, then read the entry again before building the page. useToMakeScore opens the
    // review address through here.
    if (!CScreenRegistry::pages().webViewPop) {
        showPagePlaceholder(QStringLiteral("pageWebPop"), controller);
        return;
    }
    whenReadersReady(
        controller,
        [url](platform::ViewController* over) {
            if (const auto& make = CScreenRegistry::pages().webViewPop)
                if (platform::ViewController* page = make(url))
                    CEffectManager::presentViewControllerEffect(page, over);
        },
        true);
}

// The number of strings picks the overload: one is taken as an address, two as HTML text with a
// local path. HTML passed without a path would therefore be opened as an address.
void CUseOpForPubFuncs::showWebViewPopController(platform::ViewController* controller, const QString& htmlText,
                                                 const QString& localPath)
{
    if (!CScreenRegistry::pages().webViewPopHtml) {
        showPagePlaceholder(QStringLiteral("pageWebPop"), controller);
        return;
    }
    // Both strings are copied into the function, as the caller's references may no longer be valid
    // when it runs.
    whenReadersReady(
        controller,
        [htmlText, localPath](platform::ViewController* over) {
            if (const auto& make = CScreenRegistry::pages().webViewPopHtml)
                if (platform::ViewController* page = make(htmlText, localPath))
                    CEffectManager::presentViewControllerEffect(page, over);
        },
        true);
}

void CUseOpForPubFuncs::showWordColorController(platform::ViewController* controller)
{
    if (const auto& make = CScreenRegistry::pages().wordColorPage)
        CEffectManager::presentViewControllerEffect(make(), controller);
    else
        showPagePlaceholder(QStringLiteral("codeColor"), controller);
}

void CUseOpForPubFuncs::showEditFileController(bool isEdit, const QString& fullPath,
                                               platform::ViewController* controller)
{
    // The entry takes its arguments in the reverse order of this method. With no editor registered
    // nothing happens, not even a notice.
    if (const auto& editFile = CScreenRegistry::pages().editFile)
        editFile(controller, fullPath, isEdit);
}

void CUseOpForPubFuncs::changeOneFullPath(const QString& fullPath, bool isEdit)
{
    // This entry gets no controller, so the caller has no say in where the file appears. It too
    // stays silent when missing.
    if (const auto& editFileInTab = CScreenRegistry::pages().editFileInTab)
        editFileInTab(fullPath, isEdit);
}

void CUseOpForPubFuncs::showEditFileRtController(bool isEdit, const QString& fullPath,
                                                 platform::ViewController* controller)
{
    // Takes the same reversed arguments as the plain editor, but here a missing entry does bring a
    // notice.
    if (const auto& editFileRt = CScreenRegistry::pages().editFileRt)
        editFileRt(controller, fullPath, isEdit);
    else
        showPagePlaceholder(QStringLiteral("pageRichText"), controller);
}

void CUseOpForPubFuncs::showNewFuncsController(platform::ViewController* controller)
{
    if (const auto& make = CScreenRegistry::pages().newFuncsPage)
        CEffectManager::presentViewControllerEffect(make(), controller);
    else
        showPagePlaceholder(QStringLiteral("pageWhatsNew"), controller);
}

void CUseOpForPubFuncs::openFileUseSysBrowser(const QString& fullPath, platform::ViewController* controller)
{
    // Also the last resort of showPdfController. The path is added to the notice so that the user
    // sees which file could not be shown.
    if (const auto& preview = CScreenRegistry::pages().quickPreview)
        preview(fullPath, controller);
    else
        showPagePlaceholder(QStringLiteral("pagePreview"), controller, fullPath);
}

void CUseOpForPubFuncs::openPeerFileStateController(platform::ViewController* controller)
{
    // The flag tells the two openings of this one page apart: false here, true from
    // openPeerFileStateControllerForRecv.
    if (const auto& open = CScreenRegistry::pages().peerFileState)
        open(controller, false);
    else
        showPagePlaceholder(QStringLiteral("pagePeerTransfer"), controller);
}

void CUseOpForPubFuncs::openPeerFileStateControllerForRecv(platform::ViewController* controller)
{
    if (const auto& open = CScreenRegistry::pages().peerFileState)
        open(controller, true);
    else
        showPagePlaceholder(QStringLiteral("pagePeerTransfer"), controller);
}

void CUseOpForPubFuncs::showLineSpacingController(platform::ViewController* controller)
{
    CEffectManager::presentViewControllerEffect(CLineSpaceController::createLineSpaceController(), controller);
}

bool CUseOpForPubFuncs::showCodeLookPage(const QString& key, platform::ViewController* controller,
                                         CFontEditControllerDelegate* fontDelegate)
{
    // Maps a settings key to its page and answers whether the key was one of the three, so a
    // caller can go on to handle others. The match is exact, including case. The font delegate
    // matters for "textFont" only, and a null one makes that page edit the code font.
    if (key == QLatin1String("textFont"))
        showFontController(controller, fontDelegate);
    else if (key == QLatin1String("codeColor"))
        showWordColorController(controller);
    else if (key == QLatin1String("lineSpace"))
        showLineSpacingController(controller);
    else
        return false;
    return true;
}

// ---- running code ------------------------------------------------------------

void CUseOpForPubFuncs::showTheTextToSomeWhere(const QString& code, CAnimationViewController* con,
                                              const QString& localPath, bool isInDebuger)
{
    // Empty code is accepted as long as a path is given; only when both are empty is there nothing
    // to run.
    if (code.isEmpty() && localPath.isEmpty())
        return;
    // The check comes before the stop, so code that is turned down leaves a run already in
    // progress alone.
    if (!isCanExecuteCodeWithLibs(code))
        return;
    // The previous run is told to stop before the new one is handed over, so the order of these
    // two calls must stay.
    stopConsoleExecute();
    const CScreenRegistry::Pages& pages = CScreenRegistry::pages();
    if (pages.runCodeOnce)
        pages.runCodeOnce(code, con, localPath, isInDebuger);
    // The sound does not depend on the run entry: each is tested by itself, and one may be
    // registered without the other.
    if (pages.playSysSound)
        pages.playSysSound(CGlobals::getGlobals()->getUseVoiceName());
}

void CUseOpForPubFuncs::showTheTextToSomeWhere(const QString& code, CAnimationViewController* con,
                                              const QString& localPath)
{
    // The short form is a run outside the debugger.
    showTheTextToSomeWhere(code, con, localPath, false);
}

void CUseOpForPubFuncs::showThemeController(platform::ViewController* controller)
{
    if (const auto& make = CScreenRegistry::pages().themePage)
        CEffectManager::presentViewControllerEffect(make(), controller);
    else
        showPagePlaceholder(QStringLiteral("dressPersonality"), controller);
}

namespace {
// Hands the chooser's colour to a function; lives as long as the chooser.
class CChooseColorToFunction : public QObject, public CChooseColorControllerDelegate {
public:
    explicit CChooseColorToFunction(std::function<void(const QColor&)> sure) : m_Sure(std::move(sure)) {}
    void sureChooseColor(const QColor& color) override
    {
        // An empty function is allowed and the chosen colour is then dropped; calling it untested
        // would throw.
        if (m_Sure)
            m_Sure(color);
    }

private:
    std::function<void(const QColor&)> m_Sure;
};
} // namespace

// Lets a caller pass a plain function where the chooser wants a delegate object. The adapter has
// to exist before the page, because the page is built with it, so its ownership is settled only
// afterwards.
void CUseOpForPubFuncs::showChooseColorController(platform::ViewController* controller, const QColor& start,
                                                  const std::function<void(const QColor&)>& sure)
{
    const auto& make = CScreenRegistry::pages().chooseColor;
    if (!make) {
        showPagePlaceholder(QStringLiteral("color"), controller);
        return;
    }
    auto* toFunction = new CChooseColorToFunction(sure);
    platform::ViewController* page = make(toFunction, start);
    if (!page) {
        // Without a page there is no parent to clean up the adapter, so it is deleted by hand.
        delete toFunction;
        return;
    }
    // From here the page owns the adapter. Qt deletes children in the QObject destructor, after
    // the page's own destructor has run, so the delegate stays valid for the whole life of the
    // page.
    toFunction->setParent(page);
    CEffectManager::presentViewControllerEffect(page, controller);
}

void CUseOpForPubFuncs::openSearchSetController(platform::ViewController* controller)
{
    // One of the few pages without a placeholder: a missing entry leaves the call without any
    // effect.
    if (const auto& searchSettings = CScreenRegistry::pages().searchSettings)
        CEffectManager::presentViewControllerEffect(searchSettings(), controller);
}

bool CUseOpForPubFuncs::isEnterFromBackGroundOnce()
{
    // Answers false when nobody has registered the question.
    const auto& ask = CScreenRegistry::pages().isEnterFromBackGroundOnce;
    return ask && ask();
}

void CUseOpForPubFuncs::stopConsoleExecute()
{
    // Does nothing without a registered console, so showTheTextToSomeWhere can call it before
    // every run without asking first.
    if (const auto& stop = CScreenRegistry::pages().stopConsoleRun)
        stop();
}

// ---- helpers -----------------------------------------------------------------

void CUseOpForPubFuncs::showPagePlaceholder(const QString& titleKey, platform::ViewController*, const QString& detail)
{
    // The controller is accepted but not used, since the notice is not tied to a screen. It reads
    // as the translated title, a colon and the not-ready text; a detail, such as a file path, goes
    // on a second line.
    QString notice = CLanguageManager::getGlobalValueByKey(titleKey) + QStringLiteral(": ") + text("pageNotReady");
    if (!detail.isEmpty())
        notice += QLatin1Char('\n') + detail;
    CNotifyController::notify(notice);
}

void CUseOpForPubFuncs::copyContents(const QString& text)
{
    // Empty text leaves the clipboard as it was and shows no notice.
    if (text.isEmpty())
        return;
    auto* data = new QMimeData;
    // The same text is stored twice: as UTF-8 bytes under Apple's type name for plain text, and as
    // ordinary text for programs that ask for that.
    data->setData(QStringLiteral("public.utf8-plain-text"), text.toUtf8());
    data->setText(text);
    // The clipboard takes ownership of the data object, so it must not be deleted here.
    QApplication::clipboard()->setMimeData(data);
    CNotifyController::notify(CLanguageManager::getGlobalValueByKey(QStringLiteral("copySuccess")));
}
