// The file-manager screen's zip and unzip flows: the zip menu of the bars and
// of a long press, the password prompts, a tapped archive, and the answers
// of the jobs "zipfiles", "zipselectfiles" and "unzipfiles".
#include "files/screens/GIAccordionViewController.h"

#include "appearance/CMBProgressHUD.h"
#include "appearance/FPPopoverController.h"
#include "files/screens/CUseZip.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/core/CNotify.h"
#include "foundation/core/CThreadForDoThingsManager.h"
#include "platform/widgets/AlertController.h"
#include "platform/widgets/Button.h"

#include <QLineEdit>
#include <QScrollArea>

namespace {
QString zipScreenText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}

// The text of the alert's first field; empty when there is no alert, no field or a null field.
QString zipTypedText(platform::AlertController* alert)
{
    const QList<QLineEdit*> fields = alert ? alert->textFields() : QList<QLineEdit*>();
    return fields.isEmpty() || !fields.first() ? QString() : fields.first()->text();
}

// Stored in m_NotifyType just before a password prompt opens, to tell whether the typed password
// is for packing or unpacking.
constexpr int kZipNotifyPassword = 7;
constexpr int kUnzipNotifyPassword = 8;
// Stored in m_FpPopViewType when a zip menu opens and read by startZipJob once the user has
// chosen.
constexpr int kZipMenuFolder = 1;
constexpr int kZipMenuSearch = 2;
constexpr int kZipMenuSelection = 3;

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

// The button is found by its object name, which must stay equal to this string. Null for a null
// bar or one without the button.
QWidget* GIAccordionViewController::zipButtonOf(QScrollArea* bar) const
{
    return bar ? bar->findChild<platform::Button*>(QStringLiteral("zip_select_all.png")) : nullptr;
}

// The plain entry comes first, the one with a password second. Without a sender the menu hangs on
// the content view.
void GIAccordionViewController::showZipMenu(QWidget* sender)
{
    FPPopoverController::createPopoverControlerAndShowForMenu(
        {zipScreenText("zipNOEncode"), zipScreenText("zipEncode")}, sender ? sender : m_ContentViewForAllInterface(),
        this);
}

void GIAccordionViewController::zipAllFiles(QWidget* sender)
{
    if (currentRowCount() == 0) {
        CMBProgressHUD::showHudAutoHideWithText(zipScreenText("noFile"));
        return;
    }
    // Set before the menu opens: its answer tells only plain or with password, not what is to be
    // packed.
    m_FpPopViewType = kZipMenuFolder;
    showZipMenu(sender);
}

void GIAccordionViewController::zipAllSearchFiles(QWidget* sender)
{
    if (currentRowCount() == 0) {
        CMBProgressHUD::showHudAutoHideWithText(zipScreenText("noFile"));
        return;
    }
    m_FpPopViewType = kZipMenuSearch;
    showZipMenu(sender);
}

void GIAccordionViewController::zipAllSelectFiles(QWidget* sender)
{
    // Here the selection is tested, not the rows: a full list with nothing selected has nothing to
    // pack.
    if (m_Accordion()->selectedNodes().empty()) {
        CMBProgressHUD::showHudAutoHideWithText(zipScreenText("pleaseChooseFiles"));
        return;
    }
    m_FpPopViewType = kZipMenuSelection;
    showZipMenu(sender);
}

// With a password this only opens the prompt; the job starts later, from
// createPassWordZipWithAlertView.
void GIAccordionViewController::zipSelectFiles(bool withPassword)
{
    if (withPassword) {
        m_NotifyType = kZipNotifyPassword;
        CNotify::notifyWithSureOrCancelWithPassWord(zipScreenText("pleaseEnterPassWord"), this);
        return;
    }
    startZipJob(QString(), false);
}

void GIAccordionViewController::createPassWordZipWithAlertView(platform::AlertController* alert)
{
    startZipJob(zipTypedText(alert), true);
}

// Builds a positional list for the worker: the folder alone, or the paths as one element followed
// by the folder, and the password last. Two search hits in /d with a password thus give three
// elements: the list of both paths, /d and the password.
void GIAccordionViewController::startZipJob(const QString& password, bool withPassword)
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
        parameters << m_Accordion()->allSearchPaths() << m_State.folder();
        break;
    case kZipMenuSelection:
        key = QLatin1String(CThreadForDoThingsManager::kZipSelectFiles);
        parameters << m_Accordion()->allSelectPaths() << m_State.folder();
        break;
    default:
        // Leaves before the HUD is shown; otherwise it would stay up with no job to end it.
        return;
    }
    // The flag decides, not the text, so an empty password that was typed is still passed on.
    if (withPassword)
        parameters << password;
    showJobHud(true);
    CThreadForDoThingsManager::createNewThreadForDoThings(parameters, key, this,
                                                          key == QLatin1String(CThreadForDoThingsManager::kZipFiles)
                                                              ? &CUseZip::zipFilesJob
                                                              : &CUseZip::zipSelectFilesJob);
}

// Starts a loop: the job runs without a password, answerZipJob prompts if one is needed,
// createPassWordUNZipWithAlertView runs the job again, and so on until it succeeds, fails
// otherwise or the prompt is cancelled.
void GIAccordionViewController::openZipArchive(const QString& path)
{
    // The job reads the archive's directory (which may be large) and asks
    // back for a password when an entry is encrypted.
    startUnzipJob(path, QString(), false);
}

void GIAccordionViewController::createPassWordUNZipWithAlertView(platform::AlertController* alert)
{
    // The job tests the password first: reading a large entry whole must
    // not hold up the screen.
    startUnzipJob(m_CopyUnZipFileFullPath, zipTypedText(alert), true);
}

void GIAccordionViewController::startUnzipJob(const QString& path, const QString& password, bool withPassword)
{
    // Kept for the next try, since the prompt returns only the password. On a retry path refers to
    // this very member, and assigning a QString to itself leaves it unchanged.
    m_CopyUnZipFileFullPath = path;
    QVariantList parameters{path};
    if (withPassword)
        parameters << password;
    showJobHud(true);
    CThreadForDoThingsManager::createNewThreadForDoThings(
        parameters, QLatin1String(CThreadForDoThingsManager::kUnzipFiles), this, &CUseZip::unzipFilesJob);
}

// False means the key belongs to another kind of job. Data "5" of an unzip job shows as the text
// for "unzip" followed by ":5".
bool GIAccordionViewController::showZipProgress(const DoThingsResult& result)
{
    const bool zip = isZipKey(result.key);
    if (!zip && !isUnzipKey(result.key))
        return false;
    if (m_Hud)
        m_Hud->setLabelText(
            QStringLiteral("%1:%2").arg(zipScreenText(zip ? "zip" : "unzip"), result.data.toString()));
    return true;
}

bool GIAccordionViewController::answerZipJob(const DoThingsResult& result, bool stopped)
{
    const bool zip = isZipKey(result.key);
    if (!zip && !isUnzipKey(result.key))
        return false;
    if (m_Hud)
        m_Hud->hide(true);
    // Cleared before anything else is shown, as a prompt below may lead to a new job with its own
    // HUD.
    m_Hud = nullptr;
    const ZipReport report = CUseZip::reportFromResult(result.data);
    if (zip) {
        // An empty name means there is no archive to add a row for; the notice below can still
        // tell why.
        if (!report.archiveName.isEmpty())
            addAndFleshOneFileName(report.archiveName);
    } else if (!stopped && (report.problem == ZipReport::Problem::WrongPassword ||
                            report.problem == ZipReport::Problem::NeedsPassword)) {
        // Asked for the first time, or again after a wrong one; cancel ends it.
        m_NotifyType = kUnzipNotifyPassword;
        CNotify::notifyWithSureOrCancelWithPassWord(
            zipScreenText(report.problem == ZipReport::Problem::WrongPassword ? "passwordError" : "pleaseEnterPassWord"),
            this);
        // The prompt already tells the problem, so the notice is skipped.
        return true;
    } else {
        // Also reached after a stop or another problem, so that whatever was unpacked until then
        // shows up.
        doRefleshTable();
    }
    const QString notice = CUseZip::noticeText(report);
    if (!notice.isEmpty())
        CMBProgressHUD::showHudAutoHideWithText3s(notice);
    return true;
}

