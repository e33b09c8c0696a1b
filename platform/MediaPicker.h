#pragma once
#include <QHash>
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
    // The files the user chose; empty when cancelled.
    virtual QStringList chooseFiles(QWidget* parent, Kind kind, const QString& title);
    // Whether the machine has a camera (Qt Multimedia's video inputs).
    virtual bool hasCamera();

    // The dialog's name filters and first folder for a kind.
    static QStringList nameFilters(Kind kind);
    static QString startFolder(Kind kind);

    static MediaPicker* current();
    // Null restores the real pickers.
    static void install(std::unique_ptr<MediaPicker> picker);
};

// Answers each kind with the files set in `answers` and records what was
// asked (tests).
class RecordingMediaPicker : public MediaPicker {
public:
    QStringList chooseFiles(QWidget* parent, Kind kind, const QString& title) override;
    bool hasCamera() override { return camera; }

    QHash<Kind, QStringList> answers;
    QList<Kind> asked;
    bool camera = false;
};

} // namespace platform
