// The file manager's imports into the shown folder.
#include "files/screens/GIAccordionViewController.h"

#include "appearance/CCreateButton.h"
#include "appearance/CMBProgressHUD.h"
#include "appearance/CSkinManager.h"
#include "files/screens/CImportFiles.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CScreenRegistry.h"
#include "foundation/core/CThreadForDoThingsManager.h"
#include "platform/widgets/Button.h"
#include "platform/media/MediaPicker.h"
#include "platform/media/Multimedia.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace {

QString importText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}

// "importFailed: a.heic, b.txt"; null when nothing failed.
QString importFailureNotice(const QStringList& names)
{
    if (names.isEmpty())
        return {};
    return importText("importFailed") + QStringLiteral(": ") + names.join(QStringLiteral(", "));
}

} // namespace

// The key picks the worker here and comes back in result.key, by which importJobProgress and
// finishImportJob know their own jobs. A key other than the three tested falls through to the
// music worker, so a new kind of import needs its own branch. The parameters are a positional
// list: the source first, then the target folder.
void GIAccordionViewController::startImportJob(const char* key, const QVariant& parameters, bool withCancel)
{
    showJobHud(withCancel);
    CThreadForDoThings::WorkerFunction worker;
    const QLatin1String k(key);
    // QLatin1String compares the text of the keys, not the pointers.
    if (k == QLatin1String(CThreadForDoThingsManager::kSaveImage))
        worker = &CImportFiles::saveImageJob;
    else if (k == QLatin1String(CThreadForDoThingsManager::kSaveVedio))
        worker = &CImportFiles::saveVedioJob;
    else if (k == QLatin1String(CThreadForDoThingsManager::kSaveManyImageNew))
        worker = &CImportFiles::saveManyImageNewJob;
    else
        worker = &CImportFiles::saveManyMusicJob;
    CThreadForDoThingsManager::createNewThreadForDoThings(parameters, QString(k), this, worker);
}

// ---- documents ------------------------------------------------------------------

void GIAccordionViewController::showTheiCloudForGet()
{
    documentPicker(platform::MediaPicker::current()->chooseFiles(view(), platform::MediaPicker::Kind::Documents,
                                                                 importText("documentPicker")));
}

// Imports on the calling thread, one file after another, without a job or HUD. A failed file does
// not stop the rest. With a.txt, b.heic and c.txt picked and b.heic failing, the list scrolls to
// the name given to c.txt and the notice names b.heic.
void GIAccordionViewController::documentPicker(const QStringList& didPickDocumentsAtURLs)
{
    if (didPickDocumentsAtURLs.isEmpty())
        return;
    // Taken once, so that all files of one choice are imported with the same time.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList failed;
    for (const QString& source : didPickDocumentsAtURLs) {
        // The returned name is what counts from here on, not the source's; an empty one means
        // failure. Each success overwrites the scroll target, so the last one wins.
        const QString name = CImportFiles::importDocument(source, m_State.folder(), now);
        if (name.isEmpty())
            failed << QFileInfo(source).fileName();
        else
            m_State.setScrollToName(name);
    }
    // The order matters: the flag is set before checkAndDoFlush, and the scroll comes last because
    // a new file's row can only be found once the list holds it.
    m_State.setRefreshDue(true);
    checkAndDoFlush();
    scrollToOneNameFile();
    const QString notice = importFailureNotice(failed);
    if (!notice.isEmpty())
        CMBProgressHUD::showHudAutoHideWithText(notice);
}

// ---- camera and libraries -----------------------------------------------------------

void GIAccordionViewController::photoFromCamera()
{
    if (!platform::MediaPicker::current()->hasCamera()) {
        CMBProgressHUD::showHudAutoHideWithText(importText("cannotPhoto"));
        return;
    }
    const QImage photo = platform::MediaPicker::current()->takePhoto(view(), importText("pageCamera"));
    // A null image means that no photo was taken, so neither a HUD nor a job is started.
    if (!photo.isNull())
        startImportJob(CThreadForDoThingsManager::kSaveImage, QVariantList{photo, m_State.folder()}, false);
}

void GIAccordionViewController::videoStart()
{
    if (!platform::MediaPicker::current()->hasCamera()) {
        CMBProgressHUD::showHudAutoHideWithText(importText("cannotVedio"));
        return;
    }
    // The recording is made in the folder and only renamed by the job.
    const QString movie = platform::MediaPicker::current()->recordVideo(view(), importText("pageCamera"), m_State.folder());
    // The third parameter tells the job where the movie lies: true for a recording already in the
    // folder, false for one from the library.
    if (!movie.isEmpty())
        startImportJob(CThreadForDoThingsManager::kSaveVedio, QVariantList{movie, m_State.folder(), true}, false);
}

void GIAccordionViewController::photoFromLibrary()
{
    // The choice is not returned here; picker() receives the list and starts the job.
    CPhpickImageBase::showPhpickImageBase(this, imagePickerDelegate());
}

void GIAccordionViewController::picker(CPhpickImageBase*, const QStringList& didFinishPicking)
{
    if (didFinishPicking.isEmpty())
        return;
    // Many files can take long, so this job gets a HUD with cancel, unlike the single photo or
    // video.
    startImportJob(CThreadForDoThingsManager::kSaveManyImageNew, QVariantList{didFinishPicking, m_State.folder()}, true);
}

void GIAccordionViewController::getVedioFromLibrary()
{
    const QStringList movies = platform::MediaPicker::current()->chooseFiles(
        view(), platform::MediaPicker::Kind::Movies, importText("videoLibrary"));
    // Besides ending a cancelled choice, this keeps first() below from being called on an empty
    // list.
    if (movies.isEmpty())
        return;
    // The library hands one video at a time.
    startImportJob(CThreadForDoThingsManager::kSaveVedio, QVariantList{movies.first(), m_State.folder(), false}, false);
}

void GIAccordionViewController::getTheMusic()
{
    mediaPicker(platform::MediaPicker::current()->chooseFiles(view(), platform::MediaPicker::Kind::Audio,
                                                              importText("musicLibrary")));
}

void GIAccordionViewController::mediaPicker(const QStringList& didPickMediaItems)
{
    // An empty list means that nothing was chosen.
    if (didPickMediaItems.isEmpty())
        return;
    startImportJob(CThreadForDoThingsManager::kSaveManyMusic, QVariantList{didPickMediaItems, m_State.folder()}, true);
}

void GIAccordionViewController::recordVoice()
{
    // The desktop asks no permission for the microphone; without one there
    // is nothing to record from.
    if (!platform::Multimedia::hasAudioInput()) {
        CMBProgressHUD::showHudAutoHideWithText(importText("noAudioInput"));
        return;
    }
    realRecordVoice();
}

void GIAccordionViewController::realRecordVoice()
{
    // The recording page is a registered function. Without one the method ends before a temporary
    // file is made.
    const auto& record = CScreenRegistry::pages().recordVoice;
    if (!record)
        return;
    // The recording is written under a temporary name in the folder and
    // named when it ends.
    QString why;
    // An empty name means the file could not be made, and why then holds the reason shown in the
    // notice.
    const QString temp = CImportFiles::newRecordingFile(m_State.folder(), &why);
    if (temp.isEmpty()) {
        CMBProgressHUD::showHudAutoHideWithText(importText("importFailed") + QStringLiteral(": ") + why);
        return;
    }
    // Copied by value, since the screen may show another folder by the time the recording ends.
    const QString folder = m_State.folder();
    // The callback may run after the screen is gone; the QPointer is then null instead of
    // dangling.
    QPointer<GIAccordionViewController> self(this);
    const bool started = record(temp, view(), [self, folder](const QString& fullPath) {
        // Cancelled: the recorder removed the file.
        if (!QFileInfo::exists(fullPath))
            return;
        // The recording is placed even if the screen is gone or has moved on; only the new row
        // depends on them. Started in /a and ended while /b is shown, the file lands in /a and /b
        // gets no row.
        const QString name = CImportFiles::placeRecording(fullPath, folder);
        if (name.isEmpty())
            CMBProgressHUD::showHudAutoHideWithText(importText("importFailed"));
        else if (self && self->m_State.folder() == folder)
            self->addAndFleshOneFileName(name);
    });
    // Without this, a recorder that does not start would leave the temporary file in the folder.
    if (!started)
        QFile::remove(temp);
}

// ---- job answers ----------------------------------------------------------------

bool GIAccordionViewController::importJobProgress(const DoThingsResult& result)
{
    // Only the two jobs for many files show progress. False tells the caller that the result
    // belongs to another handler.
    if (result.key != QLatin1String(CThreadForDoThingsManager::kSaveManyImageNew)
        && result.key != QLatin1String(CThreadForDoThingsManager::kSaveManyMusic))
        return false;
    // The HUD may already be gone; the result still counts as handled. Progress data "3" gives the
    // text for "save" followed by ":3".
    if (m_Hud)
        m_Hud->setLabelText(importText("save") + QLatin1Char(':') + result.data.toString());
    return true;
}

// Ends each of the four import jobs. A single import answers with a plain name, a batch with a
// report of names and failures. False leaves the result to other handlers, and the HUD is then not
// touched.
bool GIAccordionViewController::finishImportJob(const DoThingsResult& result, bool stopped)
{
    const bool one = result.key == QLatin1String(CThreadForDoThingsManager::kSaveImage)
        || result.key == QLatin1String(CThreadForDoThingsManager::kSaveVedio);
    const bool many = result.key == QLatin1String(CThreadForDoThingsManager::kSaveManyImageNew)
        || result.key == QLatin1String(CThreadForDoThingsManager::kSaveManyMusic);
    if (!one && !many)
        return false;
    if (m_Hud)
        m_Hud->hide(true);
    // Cleared so that progress arriving later finds no HUD to write to.
    m_Hud = nullptr;
    QString notice;
    if (one) {
        const QString name = result.data.toString();
        if (name.isEmpty())
            notice = importText("importFailed");
        else
            addAndFleshOneFileName(name);
    } else {
        const CImportFiles::Report report = CImportFiles::reportFromResult(result.data);
        // Files imported before a cancel are in the folder too, so their rows are added whether or
        // not the job was stopped.
        for (const QString& name : report.names)
            addAndFleshOneFileName(name);
        // After a cancel the failures are not reported. With a.jpg done and b.heic failed, a
        // finished job adds one row and names b.heic; a stopped one only adds the row.
        if (!stopped)
            notice = importFailureNotice(report.failed);
    }
    if (!notice.isEmpty())
        CMBProgressHUD::showHudAutoHideWithText(notice);
    return true;
}

