/*
 * Packs and unpacks archives for the file screen through background jobs. Packing takes two steps:
 * a bar button stores what to pack and opens a menu, and the answer starts the job, by way of a
 * prompt if a password is wanted. Unpacking starts without a password and repeats with a typed one
 * for as long as the job's answer asks for it. Between the steps only the menu type and the
 * archive's path are kept here. HUD, prompts and rows belong to the screen, which also receives
 * the jobs' results and passes them back.
 */
#include "files/screens/GIAccordionZipFlow.h"

#include "files/engine/CFileBrowserState.h"
#include "files/screens/GIAccordion.h"
#include "files/screens/GIAccordionViewController.h"

#include "appearance/CMBProgressHUD.h"
#include "appearance/FPPopoverController.h"
#include "files/screens/CUseZip.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/ui/CThreadForDoThingsManager.h"
#include "platform/widgets/AlertController.h"
#include "platform/widgets/Button.h"

#include <QLineEdit>
#include <QScrollArea>

namespace {
QString zipScreenText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}

// Reads the first field only. A missing alert or field counts as empty text, so callers need no
// check.
QString zipTypedText(platform::AlertController* alert)
{
    const QList<QLineEdit*> fields = alert ? alert->textFields() : QList<QLineEdit*>();
    return fields.isEmpty() || !fields.first() ? QString() : fields.first()->text();
}

// Packing a folder and packing a list of paths are separate jobs, but their progress and answers
// are treated alike.
bool isZipKey(const QString& key)
{
    return key == QLatin1String(CThreadForDoThingsManager::kZipFiles) ||
           key == QLatin1String(CThreadForDoThingsManager::kZipSelectFiles);
}

bool isUnzipKey(const QString& key)
{
    return key == QLatin1String(CThreadForDoThingsManager::kUnzipFiles);
}
} // namespace

// Both are kept as references, so the screen and its state must outlive this object.
GIAccordionZipFlow::GIAccordionZipFlow(GIAccordionViewController& screen, CFileBrowserState& state)
    : m_Screen(screen), m_State(state)
{
}

QWidget* GIAccordionZipFlow::zipButtonOf(QScrollArea* bar)
{
    // findChild matches type and object name; renaming the button would make this return null.
    return bar ? bar->findChild<platform::Button*>(QStringLiteral("zip_select_all.png")) : nullptr;
}

void GIAccordionZipFlow::showZipMenu(QWidget* sender)
{
    // The menu needs a widget to point at, so the content view stands in when no sender is given.
    // The screen, not this object, gets the choice and must pass it to zipSelectFiles.
    QWidget* anchor = sender ? sender : m_Screen.m_ContentViewForAllInterface();
    FPPopoverController::createPopoverControlerAndShowForMenu({zipScreenText("zipNOEncode"), zipScreenText("zipEncode")},
                                                              anchor, &m_Screen);
}

void GIAccordionZipFlow::zipAllFiles(QWidget* sender)
{
    if (m_Screen.currentRowCount() == 0) {
        CMBProgressHUD::showHudAutoHideWithText(zipScreenText("noFile"));
        return;
    }
    // Must be set before the menu is shown, since startZipJob learns only from it what to pack.
    m_FpPopViewType = kZipMenuFolder;
    showZipMenu(sender);
}

void GIAccordionZipFlow::zipAllSearchFiles(QWidget* sender)
{
    if (m_Screen.currentRowCount() == 0) {
        CMBProgressHUD::showHudAutoHideWithText(zipScreenText("noFile"));
        return;
    }
    m_FpPopViewType = kZipMenuSearch;
    showZipMenu(sender);
}

void GIAccordionZipFlow::zipAllSelectFiles(QWidget* sender)
{
    // Asks for selected nodes instead of rows, because the list can be full while nothing is
    // selected.
    if (m_Screen.m_Accordion()->selectedNodes().empty()) {
        CMBProgressHUD::showHudAutoHideWithText(zipScreenText("pleaseChooseFiles"));
        return;
    }
    m_FpPopViewType = kZipMenuSelection;
    showZipMenu(sender);
}

void GIAccordionZipFlow::zipSelectFiles(bool withPassword)
{
    if (withPassword) {
        // False asks for a packing password, true in answerZipJob for an unpacking one. No job
        // runs until the typed text comes back.
        m_Screen.askPassword(false, zipScreenText("pleaseEnterPassWord"));
        return;
    }
    startZipJob(QString(), false);
}

void GIAccordionZipFlow::createPassWordZipWithAlertView(platform::AlertController* alert)
{
    startZipJob(zipTypedText(alert), true);
}

// The menu type decides both the job and the shape of its parameters. A folder gives one element,
// a search or selection two, the path list and the folder it belongs to. A password adds one more
// at the end, so a selection with a password has three.
void GIAccordionZipFlow::startZipJob(const QString& password, bool withPassword)
{
    QVariantList parameters;
    QString key;
    switch (m_FpPopViewType) {
    case kZipMenuFolder:
        key = QLatin1String(CThreadForDoThingsManager::kZipFiles);
        parameters << m_State.folder();
        break;
    case kZipMenuSearch:
        key = QLatin1String(CThreadForDoThingsManager::kZipSelectFiles);
        // The paths are read now, not when the menu opened, so the job gets the hits as they stand
        // at the choice.
        parameters << m_Screen.m_Accordion()->allSearchPaths() << m_State.folder();
        break;
    case kZipMenuSelection:
        key = QLatin1String(CThreadForDoThingsManager::kZipSelectFiles);
        parameters << m_Screen.m_Accordion()->allSelectPaths() << m_State.folder();
        break;
    default:
        // No menu has set a type yet. Returning here keeps the HUD from being shown without a job.
        return;
    }
    if (withPassword)
        parameters << password;
    m_Screen.showJobHud(true);
    // The screen is the receiver of the results. The worker must fit the key, as the two take
    // different parameters.
    CThreadForDoThingsManager::createNewThreadForDoThings(parameters, key, &m_Screen,
                                                          key == QLatin1String(CThreadForDoThingsManager::kZipFiles)
                                                              ? &CUseZip::zipFilesJob
                                                              : &CUseZip::zipSelectFilesJob);
}

void GIAccordionZipFlow::openZipArchive(const QString& path)
{
    // The job reads the archive's directory (which may be large) and asks
    // back for a password when an entry is encrypted.
    startUnzipJob(path, QString(), false);
}

// The alert brings only the password; the archive is the one last passed to startUnzipJob.
void GIAccordionZipFlow::createPassWordUNZipWithAlertView(platform::AlertController* alert)
{
    // The job tests the password first: reading a large entry whole must
    // not hold up the screen.
    startUnzipJob(m_CopyUnZipFileFullPath, zipTypedText(alert), true);
}

// First and repeated tries both pass here. The first sends the path alone, a repeated one the path
// and the password, which is how the worker can tell them apart.
void GIAccordionZipFlow::startUnzipJob(const QString& path, const QString& password, bool withPassword)
{
    m_CopyUnZipFileFullPath = path;
    QVariantList parameters{path};
    if (withPassword)
        parameters << password;
    m_Screen.showJobHud(true);
    CThreadForDoThingsManager::createNewThreadForDoThings(
        parameters, QLatin1String(CThreadForDoThingsManager::kUnzipFiles), &m_Screen, &CUseZip::unzipFilesJob);
}

// True means the result was one of the zip jobs', even if no HUD was left to show it.
bool GIAccordionZipFlow::showZipProgress(const DoThingsResult& result)
{
    const bool zip = isZipKey(result.key);
    if (!zip && !isUnzipKey(result.key))
        return false;
    if (CMBProgressHUD* hud = m_Screen.progressHud())
        hud->setLabelText(
            QStringLiteral("%1:%2").arg(zipScreenText(zip ? "zip" : "unzip"), result.data.toString()));
    return true;
}

// Takes down the HUD, then acts by job: a new archive gets its row, a missing or wrong password
// leads to a new prompt, and any other end of unpacking reloads the list. A stopped job does not
// prompt again.
bool GIAccordionZipFlow::answerZipJob(const DoThingsResult& result, bool stopped)
{
    const bool zip = isZipKey(result.key);
    if (!zip && !isUnzipKey(result.key))
        return false;
    m_Screen.hideJobHud();
    const ZipReport report = CUseZip::reportFromResult(result.data);
    if (zip) {
        if (!report.archiveName.isEmpty())
            m_Screen.addAndFleshOneFileName(report.archiveName);
    } else if (!stopped && (report.problem == ZipReport::Problem::WrongPassword ||
                            report.problem == ZipReport::Problem::NeedsPassword)) {
        // Asked for the first time, or again after a wrong one; cancel ends it.
        m_Screen.askPassword(
            true, zipScreenText(report.problem == ZipReport::Problem::WrongPassword ? "passwordError"
                                                                                    : "pleaseEnterPassWord"));
        // No notice here, as the prompt's title already says what is wrong.
        return true;
    } else {
        // Unpacking can add many entries, so the list is reloaded instead of adding single rows.
        m_Screen.doRefleshTable();
    }
    const QString notice = CUseZip::noticeText(report);
    if (!notice.isEmpty())
        CMBProgressHUD::showHudAutoHideWithText3s(notice);
    return true;
}

