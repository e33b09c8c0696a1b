#include "app/CQuitGuard.h"

#include "editor/text/CCodeDocument.h"
#include "editor/text/CTextRecovery.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/ui/CNotify.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/Window.h"

#include <QFileInfo>
#include <QStringList>

CQuitGuard::CQuitGuard(platform::Window* window, std::function<void()> beforeSave)
    : QObject(window), m_Window(window), m_BeforeSave(std::move(beforeSave))
{
    window->setCloseGuard([this] { return mayClose(); });
}

bool CQuitGuard::mayClose()
{
    // The end the app cannot question (SIGTERM, logout) keeps the texts itself.
    if (m_Agreed || platform::Application::shared().isTerminating())
        return true;
    if (m_Question)
        return false;
    if (m_BeforeSave)
        m_BeforeSave();
    QStringList names;
    for (CCodeDocument* document : CTextRecovery::unsavedDocuments()) {
        const QString name = QStringLiteral("\"%1\"").arg(QFileInfo(document->fullPath()).fileName());
        if (!names.contains(name))
            names << name;
    }
    if (names.isEmpty())
        return true;
    m_Question = CNotify::notifyWithChoices(
        CLanguageManager::getGlobalValueByKey(QStringLiteral("quitWithUnsaved")).arg(names.join(QStringLiteral(", "))),
        {QStringLiteral("cancel"), QStringLiteral("quitAnyway")}, this, 0);
    return false;
}

void CQuitGuard::alertAction(platform::AlertController* alert, qint64 clickedButtonAtIndex)
{
    if (alert != m_Question)
        return;
    m_Question = nullptr;
    if (clickedButtonAtIndex != 1 || !m_Window)
        return;
    // The quit keeps the texts (the app's end writes their recovery copies).
    m_Agreed = true;
    m_Window->close();
}
