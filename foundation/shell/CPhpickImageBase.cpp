/*
 * Asks for picture files in a dialog and hands the paths to the delegate before the call returns.
 */
#include "foundation/shell/CPhpickImageBase.h"

#include "foundation/engine/CLanguageManager.h"
#include "platform/media/MediaPicker.h"
#include "platform/widgets/ViewController.h"

#include <QPointer>

CPhpickImageBase::CPhpickImageBase(platform::ViewController* controller, CPhpickImageBaseDelegate* delegate)
    : m_Presenter(controller), m_Delegate(delegate)
{
}

void CPhpickImageBase::showPhpickImageBase(platform::ViewController* controller, CPhpickImageBaseDelegate* delegate)
{
    // The desktop asks no permission for the user's pictures.
    CPhpickImageBase picker(controller, delegate);
    // The picker is a local object, so the delegate must not keep the pointer it receives in its
    // callback.
    picker.showPicker();
}

void CPhpickImageBase::showPicker()
{
    // The raw m_Presenter cannot tell that the screen was deleted, but this guarded copy turns
    // null. A picker started without any screen still delivers its answer.
    QPointer<platform::ViewController> presenter = m_Presenter;
    const QStringList files = platform::MediaPicker::current()->chooseFiles(
        m_Presenter ? m_Presenter->view() : nullptr, platform::MediaPicker::Kind::Images,
        CLanguageManager::getGlobalValueByKey(QStringLiteral("photoLibrary")),
        CLanguageManager::getGlobalValueByKey(QStringLiteral("filterImages")));
    // The dialog ran an event loop: the screen may have gone meanwhile.
    if (m_Delegate && (presenter || !m_Presenter))
        m_Delegate->picker(this, files);
}
