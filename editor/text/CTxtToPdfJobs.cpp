/*
 * Counts the running PDF jobs and keeps the HUD over the view as long as the count is above zero.
 * start hands the text and path to a worker thread with a delegate; the job's report must then be
 * passed to finish, which gives back the path or a null string.
 */
#include "editor/text/CTxtToPdfJobs.h"

#include "appearance/CMBProgressHUD.h"
#include "appearance/CNotifyController.h"
#include "editor/text/CAttributedText.h"
#include "editor/text/OCPDFGenerator.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/ui/CThreadForDoThings.h"
#include "foundation/ui/CThreadForDoThingsManager.h"

void CTxtToPdfJobs::start(const CAttributedText& text, const QString& path, CThreadForDoThingsDelegate* delegate)
{
    ++m_Running;
    if (m_HudView)
        CMBProgressHUD::showHUDAddedTo(m_HudView, false);
    CThreadForDoThingsManager::createNewThreadForDoThings(QVariantList{QVariant::fromValue(text), path},
                                                          QString::fromLatin1(CThreadForDoThingsManager::kTxtToPdf),
                                                          delegate, txtToPdfThreadFunc);
}

QString CTxtToPdfJobs::finish(const DoThingsResult& result)
{
    // Counted down before the report is looked at, so a stopped or failed job releases the HUD
    // too.
    m_Running = qMax(0, m_Running - 1);
    if (m_Running == 0 && m_HudView)
        CMBProgressHUD::hideHUDForView(m_HudView, false);
    if (result.obj && !result.obj->checkFunc())
        return QString();
    const QString path = result.data.toString();
    if (path.isEmpty()) {
        CNotifyController::notify(CLanguageManager::getGlobalValueByKey(QStringLiteral("pdfFailed")));
        return QString();
    }
    return path;
}
