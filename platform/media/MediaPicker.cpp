/*
 * Lets the user choose files of a kind in a Qt file dialog and passes camera work on to
 * Multimedia. Callers get the picker from current(), which makes the default one when the slot is
 * empty, and install() replaces it. The recording picker answers from a table and opens no dialog.
 */
#include "platform/media/MediaPicker.h"

#include "platform/media/Multimedia.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

namespace platform {

namespace {

std::unique_ptr<MediaPicker>& installedPicker()
{
    static std::unique_ptr<MediaPicker> picker;
    return picker;
}

} // namespace

QStringList MediaPicker::nameFilters(Kind kind, const QString& name)
{
    // Documents keeps this pattern, which matches every file.
    QString patterns = QStringLiteral("*");
    switch (kind) {
    case Kind::Images:
        // Some endings are listed in capitals too, so that a dialog that matches case still shows
        // "A.JPG".
        patterns = QStringLiteral("*.png *.jpg *.jpeg *.gif *.bmp *.webp *.tif *.tiff *.heic *.PNG *.JPG *.JPEG");
        break;
    case Kind::Movies:
        patterns = QStringLiteral("*.mov *.mp4 *.m4v *.mkv *.webm *.avi *.3gp *.MOV *.MP4");
        break;
    case Kind::Audio:
        patterns = QStringLiteral("*.mp3 *.m4a *.aac *.wav *.flac *.ogg *.opus *.aif *.aiff *.wma *.MP3");
        break;
    case Kind::Documents:
        break;
    }
    // The list holds one filter: the name "Files" with Documents gives "Files (*)", an empty name
    // the bare patterns.
    return {name.isEmpty() ? patterns : name + QStringLiteral(" (") + patterns + QLatin1Char(')')};
}

QString MediaPicker::startFolder(Kind kind)
{
    QStandardPaths::StandardLocation where = QStandardPaths::DocumentsLocation;
    switch (kind) {
    case Kind::Images: where = QStandardPaths::PicturesLocation; break;
    case Kind::Movies: where = QStandardPaths::MoviesLocation; break;
    case Kind::Audio: where = QStandardPaths::MusicLocation; break;
    case Kind::Documents: break;
    }
    const QString folder = QStandardPaths::writableLocation(where);
    // The standard location is only a path and its folder may not exist; the home folder then
    // takes its place.
    return QDir(folder).exists() ? folder : QDir::homePath();
}

QStringList MediaPicker::chooseFiles(QWidget* parent, Kind kind, const QString& title, const QString& filterName)
{
    QFileDialog dialog(parent, title, startFolder(kind));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters(nameFilters(kind, filterName));
    // exec() runs an event loop of its own until the dialog closes, so other events are handled
    // before this call returns.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

bool MediaPicker::hasCamera()
{
    return Multimedia::hasCamera();
}

QImage MediaPicker::takePhoto(QWidget* parent, const QString& title)
{
    return Multimedia::takePhoto(parent, title);
}

QString MediaPicker::recordVideo(QWidget* parent, const QString& title, const QString& folder)
{
    return Multimedia::recordVideo(parent, title, folder);
}

MediaPicker* MediaPicker::current()
{
    std::unique_ptr<MediaPicker>& p = installedPicker();
    if (!p)
        p = std::make_unique<MediaPicker>();
    return p.get();
}

void MediaPicker::install(std::unique_ptr<MediaPicker> picker)
{
    // This destroys the picker held before, so a pointer from current() should not be kept across
    // it.
    installedPicker() = std::move(picker);
}

QStringList RecordingMediaPicker::chooseFiles(QWidget*, Kind kind, const QString&, const QString&)
{
    // The kind is recorded even when answers has no entry for it; the empty list returned then
    // looks like a cancelled dialog.
    asked << kind;
    return answers.value(kind);
}

} // namespace platform
