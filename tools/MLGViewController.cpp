/*
 * Answers a tile menu's questions about its tiles and carries out the tile that is tapped.
 * showMLGViewController records the screen the menu was opened over, and the tile actions work on
 * that screen until another call replaces it. Screen recording runs past the menu's life:
 * doScreenRecording starts or stops the shared THCapture, recordingFinished offers the movie in an
 * action sheet, and alertAction acts on the choice. The file name travels between the last two in
 * m_MovieName.
 */
#include "tools/MLGViewController.h"

#include "appearance/CImageManager.h"
#include "appearance/CNotifyController.h"
#include "foundation/shell/CAnimationViewController.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/ui/CNotify.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "foundation/shell/DrawPatternLockViewController.h"
#include "platform/widgets/AlertController.h"
#include "platform/widgets/TabBarController.h"
#include "platform/widgets/ViewController.h"
#include "platform/widgets/Window.h"

#include <QApplication>
#include <QFileInfo>
#include <QWidget>

namespace {

// Returns a reference to the pointer itself, so that the getter and clearMLGViewController can
// both assign it.
MLGViewController*& mlgInstance()
{
    static MLGViewController* instance = nullptr;
    return instance;
}

QString mlgText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}

} // namespace

MLGViewController* MLGViewController::getMLGViewController()
{
    if (!mlgInstance())
        mlgInstance() = new MLGViewController();
    return mlgInstance();
}

void MLGViewController::clearMLGViewController()
{
    // Deleting null is harmless, so this may be called before the menu was ever used. Pointers
    // handed out earlier dangle afterwards, while the next getMLGViewController builds a new
    // instance.
    delete mlgInstance();
    mlgInstance() = nullptr;
}

MLGViewController::MLGViewController()
{
    m_TileController = new platform::TileMenu(this, this);
    // tileMenuDidActivateTile dismisses the menu itself, because some tiles need it gone before
    // their work starts and others after.
    m_TileController->setDismissAfterTileActivated(false);
}

MLGViewController::~MLGViewController()
{
    // The capture can outlive this object and would report to a deleted delegate. The comparison
    // leaves a delegate set by someone else alone.
    if (THCapture* capture = THCapture::getCapture(); capture && capture->delegate() == this)
        capture->setDelegate(nullptr);
    // Deleted here, while this object, which is also the menu's delegate, is still whole.
    delete m_TileController;
}

// Looks through the presentation chain of each visible platform window. A lock screen counts both
// as a member of the chain and as a child object of one.
bool MLGViewController::isLockScreenUp()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<platform::Window*>(top);
        if (!window || !window->isVisible())
            continue;
        for (platform::ViewController* c : platform::ViewController::presentationChain(window)) {
            if (qobject_cast<DrawPatternLockViewController*>(c) || c->findChild<DrawPatternLockViewController*>())
                return true;
        }
    }
    return false;
}

void MLGViewController::showMLGViewController(QWidget* view, const QPointF& andPoint,
                                              platform::ViewController* andViewController)
{
    if (isLockScreenUp())
        return;
    MLGViewController* menu = getMLGViewController();
    // The menu is one for the process, so the screen is replaced on each opening. Being a
    // QPointer, it turns null if that screen is destroyed while the menu or a recording goes on.
    menu->m_Perrent = andViewController;
    menu->m_TileController->show(view, andPoint);
}

// Null when no screen was given or when it has since been destroyed; callers that need its view
// must check.
platform::ViewController* MLGViewController::perrentViewController() const
{
    return qobject_cast<platform::ViewController*>(m_Perrent.data());
}

QWidget* MLGViewController::perrentView() const
{
    platform::ViewController* c = perrentViewController();
    return c ? c->view() : nullptr;
}

QImage MLGViewController::showLockPic() const
{
    return CImageManager::getOrCreatePubImage(CGlobals::getGlobals()->getAutoRotate() ? QStringLiteral("node/unlock.png")
                                                                                   : QStringLiteral("node/lock.png"),
                                           false);
}

QString MLGViewController::getPassword() const
{
    return CGlobals::getGlobals()->getPassword();
}

void MLGViewController::openPasswordSetController()
{
    CUseOpForPubFuncs::showSetPassWordController(perrentViewController());
}

void MLGViewController::showLock()
{
    CGlobals* g = CGlobals::getGlobals();
    g->setAutoRotate(!g->getAutoRotate());
    // Only this kind of screen has a lock button to refresh; for others, or with no screen, just
    // the setting changes.
    if (auto* screen = qobject_cast<CAnimationViewController*>(perrentViewController()))
        screen->changeSetLockButtonImage();
}

void MLGViewController::afterScoreViewCloseDo()
{
    QWidget* view = perrentView();
    if (!view)
        return;
    CUseOpForPubFuncs::editImage(CFunction::getViewImageGood(view), perrentViewController(), QString());
}

int MLGViewController::numberOfTilesInMenu(platform::TileMenu*)
{
    return kTileCount;
}

QImage MLGViewController::imageForTile(platform::TileMenu*, int index)
{
    auto image = [](const char* name) { return CImageManager::getOrCreatePubImage(QString::fromLatin1(name), false); };
    switch (index) {
    case RotationLock: return showLockPic();
    case Password: return image("passicon.png");
    case Calculator: return image("counter.png");
    case Screenshot: return image("applets-screenshooter.png");
    case ShareScreen: return image("share.png");
    case WebPage: return image("web.png");
    case PlayPause:
        // Chosen at the moment the menu asks, so the picture shows what a tap would do: pause
        // while playing, play otherwise.
        return image(CUseOpForPubFuncs::isAudioPlayerPlaying() ? "audio_btn_pause_h.png" : "audio_btn_play_h.png");
    case Recording: {
        const THCapture* capture = THCapture::getCapture();
        // The capture may be null here, which counts as not recording; asking for a picture does
        // not create one.
        return image(capture && capture->isInRecording() ? "record_screen_stop.png" : "record_screen_start.png");
    }
    default: return QImage();
    }
}

QImage MLGViewController::backgroundImageForTile(platform::TileMenu*, int index)
{
    static const char* const backgrounds[] = {"orange_gradient", "purple_gradient", "green_gradient", "red_gradient",
                                              "yellow_gradient", "green_gradient",  "blue_gradient"};
    // There are eight tiles and seven backgrounds, so the index wraps: Recording, index 7, gets 7
    // % 7 = 0, the same background as RotationLock.
    return CImageManager::getOrCreatePubImage(QString::fromLatin1(backgrounds[index % 7]) + QStringLiteral(".png"), false);
}

void MLGViewController::tileMenuDidActivateTile(platform::TileMenu* menu, int index)
{
    // Checked again although opening was checked too, since the lock screen can come up while the
    // menu is open.
    if (isLockScreenUp())
        return;
    platform::ViewController* over = perrentViewController();
    switch (index) {
    case RotationLock: showLock(); break;
    case Password: openPasswordSetController(); break;
    case Calculator: CUseOpForPubFuncs::showCounterController(over); break;
    case Screenshot:
        // The snapshot shows the screen, not the menu.
        menu->dismiss(false);
        afterScoreViewCloseDo();
        return;
    case ShareScreen:
        // As with the screenshot, the menu must be gone before the view is turned into an image.
        menu->dismiss(false);
        if (QWidget* view = perrentView())
            CUseOpForPubFuncs::shareImage(CFunction::getViewImageGood(view), QString(), over);
        return;
    case WebPage: CUseOpForPubFuncs::showWebViewPopController(over, CGlobals::getGlobals()->getMainUrl()); break;
    case PlayPause: CUseOpForPubFuncs::checkStartOrStopPlayer(over); break;
    case Recording:
        menu->dismiss(false);
        doScreenRecording();
        return;
    default: return;
    }
    // Reached by the tiles that break out of the switch. Those that return have dismissed the menu
    // already, and an unknown index leaves it open.
    menu->dismiss(true);
}

void MLGViewController::doScreenRecording()
{
    // Passing this object as the delegate is what brings the finished movie back to
    // recordingFinished.
    THCapture* capture = THCapture::createOnlyCapture(this);
    if (capture->isInRecording()) {
        CNotifyController::hideNotifyAlways();
        capture->stopRecording();
        return;
    }
    // The lasting notice goes up before recording is tried, so a failed start has to take it down
    // again before showing the failure text.
    CNotifyController::notifyAlways(mlgText("inRecord"));
    const QString name =
        QStringLiteral("%1_%2.mov").arg(mlgText("screenRecord")).arg(CGlobals::getGlobals()->getVoiceNum());
    if (!capture->startRecording(CFunction::getSaveOtherFilesPath(name))) {
        CNotifyController::hideNotifyAlways();
        CNotifyController::notify(mlgText("screenRecordFail"));
    }
}

void MLGViewController::recordingFinished(const QString& path)
{
    // Only the name is kept: "/a/b/x_12.mov" becomes "x_12.mov". alertAction rebuilds the path
    // with getSaveOtherFilesPath, the same call that chose the folder for the recording.
    m_MovieName = QFileInfo(path).fileName();
    platform::ViewController* over = perrentViewController();
    QWidget* view = nullptr;
    // Prefers the tab bar controller's view over the screen's own; the view stays null if the
    // screen has gone.
    if (over && over->tabBarController())
        view = over->tabBarController()->view();
    else if (over)
        view = over->view();
    m_Sheet = CNotify::notifyActionSheet(m_MovieName, this, view, nullptr,
                                         {mlgText("seeVedio"), mlgText("openVediofile")});
}

void MLGViewController::alertAction(platform::AlertController*, qint64 clickedButtonAtIndex)
{
    platform::ViewController* over = perrentViewController();
    // The indexes follow the order of the two texts given to the sheet in recordingFinished, so
    // reorder both together. Any other index does nothing.
    if (clickedButtonAtIndex == 0)
        CUseOpForPubFuncs::openFileUseSysBrowser(CFunction::getSaveOtherFilesPath(m_MovieName), over);
    else if (clickedButtonAtIndex == 1)
        CUseOpForPubFuncs::showFileSystem(CFunction::getSaveOtherFilesPath(QString()), true, true, over, m_MovieName);
}
