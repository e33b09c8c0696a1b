/*
 * Brings documents, pictures, videos, songs and voice recordings into the folder the screen shows.
 * Documents are copied on the spot and a voice recording ends in a callback, while the other
 * sources start a worker job picked by its key. Job answers come back through importJobProgress
 * and finishImportJob, which return false for keys they do not handle. New names are passed to the
 * screen to show, and failures end in a short notice. The screen and the state are held by
 * reference, so both must outlive this object.
 */
#include "files/screens/GIAccordionImports.h"

#include "files/engine/CFileBrowserState.h"
#include "files/screens/GIAccordionViewController.h"

#include "appearance/CCreateButton.h"
#include "appearance/CMBProgressHUD.h"
#include "appearance/CSkinManager.h"
#include "files/screens/CImportFiles.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CScreenRegistry.h"
#include "foundation/ui/CThreadForDoThingsManager.h"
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

GIAccordionImports::GIAccordionImports(GIAccordionViewController& screen, CFileBrowserState& state)
    : m_Screen(screen), m_State(state)
{
}

// Shows the HUD before the job starts; finishImportJob hides it again, but only for keys it knows.
// A new import key must therefore be added there as well as here, where an unlisted key falls
// through to the music worker.
void GIAccordionImports::startImportJob(const char* key, const QVariant& parameters, bool withCancel)
{
    m_Screen.showJobHud(withCancel);
    CThreadForDoThings::WorkerFunction worker;
    // The wrapper makes the tests below compare the text; comparing two const char pointers would
    // compare addresses.
    const QLatin1String k(key);
    if (k == QLatin1String(CThreadForDoThingsManager::kSaveImage))
        worker = &CImportFiles::saveImageJob;
    else if (k == QLatin1String(CThreadForDoThingsManager::kSaveVedio))
        worker = &CImportFiles::saveVedioJob;
    else if (k == QLatin1String(CThreadForDoThingsManager::kSaveManyImageNew))
        worker = &CImportFiles::saveManyImageNewJob;
    else
        worker = &CImportFiles::saveManyMusicJob;
    CThreadForDoThingsManager::createNewThreadForDoThings(parameters, QString(k), &m_Screen, worker);
}

// ---- documents ------------------------------------------------------------------

void GIAccordionImports::showTheiCloudForGet()
{
    documentPicker(platform::MediaPicker::current()->chooseFiles(m_Screen.view(), platform::MediaPicker::Kind::Documents,
                                                                 importText("documentPicker"), importText("allFile")));
}

void GIAccordionImports::documentPicker(const QStringList& didPickDocumentsAtURLs)
{
    // A cancelled chooser ends here, before any refresh is asked for.
    if (didPickDocumentsAtURLs.isEmpty())
        return;
    // Taken once, so all documents of one pick are imported with the same time.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList failed;
    for (const QString& source : didPickDocumentsAtURLs) {
        // An empty name means the import failed. The notice then uses the source's file name, as
        // there is no new one.
        const QString name = CImportFiles::importDocument(source, m_State.folder(), now);
        if (name.isEmpty())
            failed << QFileInfo(source).fileName();
        else
            m_State.setScrollToName(name);
    }
    // The refresh is marked as due before checkAndDoFlush runs, and scrolling comes last so that
    // the new file's row can be found.
    m_State.setRefreshDue(true);
    m_Screen.checkAndDoFlush();
    m_Screen.scrollToOneNameFile();
    const QString notice = importFailureNotice(failed);
    if (!notice.isEmpty())
        CMBProgressHUD::showHudAutoHideWithText(notice);
}

// ---- camera and libraries -----------------------------------------------------------

void GIAccordionImports::photoFromCamera()
{
    if (!platform::MediaPicker::current()->hasCamera()) {
        CMBProgressHUD::showHudAutoHideWithText(importText("cannotPhoto"));
        return;
    }
    const QImage photo = platform::MediaPicker::current()->takePhoto(m_Screen.view(), importText("pageCamera"));
    // A null image means no photo was taken, so neither the HUD nor a job is started.
    if (!photo.isNull())
        startImportJob(CThreadForDoThingsManager::kSaveImage, QVariantList{photo, m_State.folder()}, false);
}

void GIAccordionImports::videoStart()
{
    if (!platform::MediaPicker::current()->hasCamera()) {
        CMBProgressHUD::showHudAutoHideWithText(importText("cannotVedio"));
        return;
    }
    // The recording is made in the folder and only renamed by the job.
    const QString movie = platform::MediaPicker::current()->recordVideo(m_Screen.view(), importText("pageCamera"), m_State.folder());
    // The final true tells the job that the movie already lies in the folder; getVedioFromLibrary
    // passes false for a file from elsewhere.
    if (!movie.isEmpty())
        startImportJob(CThreadForDoThingsManager::kSaveVedio, QVariantList{movie, m_State.folder(), true}, false);
}

void GIAccordionImports::photoFromLibrary()
{
    // No list comes back from this call, unlike chooseFiles. The job for the chosen pictures is
    // started in picker.
    CPhpickImageBase::showPhpickImageBase(&m_Screen, m_Screen.imagePickerDelegate());
}

void GIAccordionImports::picker(CPhpickImageBase*, const QStringList& didFinishPicking)
{
    if (didFinishPicking.isEmpty())
        return;
    // Jobs over a list of items get a cancel button, while those for a single photo or video do
    // not.
    startImportJob(CThreadForDoThingsManager::kSaveManyImageNew, QVariantList{didFinishPicking, m_State.folder()}, true);
}

void GIAccordionImports::getVedioFromLibrary()
{
    const QStringList movies = platform::MediaPicker::current()->chooseFiles(
        m_Screen.view(), platform::MediaPicker::Kind::Movies, importText("videoLibrary"), importText("filterVideos"));
    // This guard is also what makes first() below valid, as it must not be called on an empty
    // list.
    if (movies.isEmpty())
        return;
    // The library hands one video at a time.
    startImportJob(CThreadForDoThingsManager::kSaveVedio, QVariantList{movies.first(), m_State.folder(), false}, false);
}

void GIAccordionImports::getTheMusic()
{
    mediaPicker(platform::MediaPicker::current()->chooseFiles(m_Screen.view(), platform::MediaPicker::Kind::Audio,
                                                              importText("musicLibrary"), importText("filterAudio")));
}

void GIAccordionImports::mediaPicker(const QStringList& didPickMediaItems)
{
    if (didPickMediaItems.isEmpty())
        return;
    startImportJob(CThreadForDoThingsManager::kSaveManyMusic, QVariantList{didPickMediaItems, m_State.folder()}, true);
}

void GIAccordionImports::recordVoice()
{
    // The desktop asks no permission for the microphone; without one there
    // is nothing to record from.
    if (!platform::Multimedia::hasAudioInput()) {
        CMBProgressHUD::showHudAutoHideWithText(importText("noAudioInput"));
        return;
    }
    realRecordVoice();
}

void GIAccordionImports::realRecordVoice()
{
    // The recorder is a replaceable hook that may be unset. Testing it first means no temporary
    // file is made when there is nothing to record with.
    const auto& record = CScreenRegistry::pages().recordVoice;
    if (!record)
        return;
    // The recording is written under a temporary name in the folder and
    // named when it ends.
    QString why;
    const QString temp = CImportFiles::newRecordingFile(m_State.folder(), &why);
    if (temp.isEmpty()) {
        CMBProgressHUD::showHudAutoHideWithText(importText("importFailed") + QStringLiteral(": ") + why);
        return;
    }
    // The folder is copied and the screen guarded because the user may browse elsewhere or close
    // the screen before the recording ends. The callback uses neither this object nor m_State for
    // the same reason.
    const QString folder = m_State.folder();
    QPointer<GIAccordionViewController> self(&m_Screen);
    const bool started = record(temp, m_Screen.view(), [self, folder](const QString& fullPath) {
        // Cancelled: the recorder removed the file.
        if (!QFileInfo::exists(fullPath))
            return;
        // The recording goes to the folder where it was started, even if the screen is gone.
        // Started in A and ended while B is shown, it is placed in A and no row is added to B.
        const QString name = CImportFiles::placeRecording(fullPath, folder);
        if (name.isEmpty())
            CMBProgressHUD::showHudAutoHideWithText(importText("importFailed"));
        else if (self && self->m_FullPath() == folder)
            self->addAndFleshOneFileName(name);
    });
    // If recording did not start, the temporary file is removed here so that it does not stay in
    // the user's folder.
    if (!started)
        QFile::remove(temp);
}

// ---- job answers ----------------------------------------------------------------

bool GIAccordionImports::importJobProgress(const DoThingsResult& result)
{
    // Only the two jobs over many items have their progress shown; for single photos and videos
    // this returns false, although finishImportJob accepts their keys.
    if (result.key != QLatin1String(CThreadForDoThingsManager::kSaveManyImageNew)
        && result.key != QLatin1String(CThreadForDoThingsManager::kSaveManyMusic))
        return false;
    // The HUD may already be gone. The progress still counts as handled, so the caller gets true.
    if (CMBProgressHUD* hud = m_Screen.progressHud())
        hud->setLabelText(importText("save") + QLatin1Char(':') + result.data.toString());
    return true;
}

bool GIAccordionImports::finishImportJob(const DoThingsResult& result, bool stopped)
{
    // The two groups answer in different forms: a single import gives the new name, empty on
    // failure, and a batch gives a report with the new names and the failed ones.
    const bool one = result.key == QLatin1String(CThreadForDoThingsManager::kSaveImage)
        || result.key == QLatin1String(CThreadForDoThingsManager::kSaveVedio);
    const bool many = result.key == QLatin1String(CThreadForDoThingsManager::kSaveManyImageNew)
        || result.key == QLatin1String(CThreadForDoThingsManager::kSaveManyMusic);
    if (!one && !many)
        return false;
    // This waits until the key is recognised, so the answer of some other job does not hide its
    // HUD from here.
    m_Screen.hideJobHud();
    QString notice;
    if (one) {
        const QString name = result.data.toString();
        if (name.isEmpty())
            notice = importText("importFailed");
        else
            m_Screen.addAndFleshOneFileName(name);
    } else {
        const CImportFiles::Report report = CImportFiles::reportFromResult(result.data);
        // Files finished before a stop are on the disk, so they are added in either case. Only the
        // failure notice is left out after a stop: with two files saved and one failed, the user
        // sees two new rows and no message.
        for (const QString& name : report.names)
            m_Screen.addAndFleshOneFileName(name);
        if (!stopped)
            notice = importFailureNotice(report.failed);
    }
    if (!notice.isEmpty())
        CMBProgressHUD::showHudAutoHideWithText(notice);
    return true;
}

