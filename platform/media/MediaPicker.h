#pragma once
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

namespace platform {

// The desktop's pickers in place of a phone's document, photo, video and
// music pickers: file dialogs that choose several files, filtered by kind and
// starting in the user's folder of that kind; and whether a camera is
// attached. The real one is used unless a test installs another.
class MediaPicker {
public:
    enum class Kind { Documents, Images, Movies, Audio };

    virtual ~MediaPicker() = default;
    // The files the user chose; empty when cancelled. `filterName` names the
    // kind's files in the dialog's filter list, in the interface's language.
    virtual QStringList chooseFiles(QWidget* parent, Kind kind, const QString& title, const QString& filterName);
    // Whether the machine has a camera (Qt Multimedia's video inputs).
    virtual bool hasCamera();
    // A photo taken with the camera in a dialog; null when cancelled or
    // when it failed.
    virtual QImage takePhoto(QWidget* parent, const QString& title);
    // A video recorded with the camera in a dialog into a new file in
    // `folder`; its path, null when cancelled or when it failed.
    virtual QString recordVideo(QWidget* parent, const QString& title, const QString& folder);

    // The dialog's name filters ("NAME (*.png ...)") and first folder for a kind.
    static QStringList nameFilters(Kind kind, const QString& name);
    static QString startFolder(Kind kind);

    static MediaPicker* current();
    // Null restores the real pickers.
    static void install(std::unique_ptr<MediaPicker> picker);
};

// Answers each kind with the files set in `answers` and records what was
// asked (tests).
class RecordingMediaPicker : public MediaPicker {
public:
    QStringList chooseFiles(QWidget* parent, Kind kind, const QString& title, const QString&) override;
    bool hasCamera() override { return camera; }
    QImage takePhoto(QWidget*, const QString&) override { return photo; }
    QString recordVideo(QWidget*, const QString&, const QString&) override { return video; }

    QHash<Kind, QStringList> answers;
    QList<Kind> asked;
    bool camera = false;
    QImage photo;
    QString video;
};

} // namespace platform
