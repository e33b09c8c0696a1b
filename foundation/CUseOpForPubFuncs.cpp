/*
 * Gives the screens one place to open pages and start shared actions. A page is either presented
 * with CEffectManager, reached through a callback in CScreenRegistry::pages(), or replaced by a
 * notice. Callbacks that are not set are skipped without a message, so a caller cannot tell that
 * nothing happened.
 */
#include "foundation/CUseOpForPubFuncs.h"

#include "appearance/CEffectManager.h"
#include "appearance/CNotifyController.h"
#include "foundation/CLanguageChooseController.h"
#include "foundation/CLanguageManager.h"
#include "foundation/CScreenRegistry.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

void CUseOpForPubFuncs::showLanguangController(platform::ViewController* controller)
{
    CEffectManager::presentViewControllerEffect(CLanguageChooseController::createLanguageChooseController(), controller);
}

void CUseOpForPubFuncs::showPagePlaceholder(const QString& titleKey, platform::ViewController*)
{
    // The notice has the form "title: not-ready text", both parts looked up in the current
    // language; the controller is not used.
    CNotifyController::notify(CLanguageManager::getGlobalValueByKey(titleKey) + QStringLiteral(": ")
                              + CLanguageManager::getGlobalValueByKey(QStringLiteral("pageNotReady")));
}

void CUseOpForPubFuncs::copyContents(const QString& text)
{
    if (text.isEmpty())
        return;
    // Created with new and not deleted here because QClipboard::setMimeData takes ownership.
    auto* data = new QMimeData;
    // The same text is stored under two types: this one as raw UTF-8 bytes, and the standard plain
    // text that setText provides for ordinary pastes.
    data->setData(QStringLiteral("public.utf8-plain-text"), text.toUtf8());
    data->setText(text);
    QApplication::clipboard()->setMimeData(data);
    CNotifyController::notify(CLanguageManager::getGlobalValueByKey(QStringLiteral("copySuccess")));
}

void CUseOpForPubFuncs::showPdfController(platform::ViewController*, const QString& fullPath)
{
    CNotifyController::notify(CLanguageManager::getGlobalValueByKey(QStringLiteral("pdfReader")) + QStringLiteral(": ")
                              + CLanguageManager::getGlobalValueByKey(QStringLiteral("pageNotReady"))
                              + QLatin1Char('\n') + fullPath);
}

void CUseOpForPubFuncs::showEditFileController(platform::ViewController* controller, const QString& fullPath, int type)
{
    // Only type 1 asks for an editable file; every other value is passed on as false.
    if (const auto& editFile = CScreenRegistry::pages().editFile)
        editFile(controller, fullPath, type == 1);
}

void CUseOpForPubFuncs::shareImage(const QImage&, const QString&, platform::ViewController* controller, QWidget*)
{
    showPagePlaceholder(QStringLiteral("shareCode"), controller);
}

void CUseOpForPubFuncs::stopConsoleExecute()
{
    if (const auto& stop = CScreenRegistry::pages().stopConsoleRun)
        stop();
}

void CUseOpForPubFuncs::showTheTextToSomeWhere(const QString& code, CAnimationViewController* con,
                                              const QString& localPath)
{
    // Comes first so that the console's run is told to stop before the new one starts. It happens
    // even when no runCodeOnce callback is set.
    stopConsoleExecute();
    if (const auto& run = CScreenRegistry::pages().runCodeOnce)
        run(code, con, localPath);
}

void CUseOpForPubFuncs::openSearchSetController(platform::ViewController* controller)
{
    // The callback is called here to obtain the page, which is then presented over the controller.
    if (const auto& searchSettings = CScreenRegistry::pages().searchSettings)
        CEffectManager::presentViewControllerEffect(searchSettings(), controller);
}

void CUseOpForPubFuncs::showKoKeyEditController(platform::ViewController* controller)
{
    showPagePlaceholder(QStringLiteral("koKeyEdit"), controller);
}
