/*
 * Turns each call into a lookup of a named function in the multimedia module and a call through
 * the pointer found. No result is kept here, so each call asks ModuleLoader again. Where the
 * symbol is not found, the caller gets false, a null image, a null string or a null pointer.
 */
#include "platform/media/Multimedia.h"

#include "platform/core/ModuleLoader.h"
#include "platform/media/CodeCamera.h"

namespace platform {

namespace {

// Function must match the module's signature exactly: the cast is not checked when compiling or
// when loading.
template <typename Function> Function entry(const char* symbol)
{
    return reinterpret_cast<Function>(ModuleLoader::entry(QStringLiteral("multimedia"), symbol));
}

} // namespace

bool Multimedia::hasCamera()
{
    auto has = entry<bool (*)()>("tarnvel_multimedia_has_camera");
    return has && has();
}

bool Multimedia::hasAudioInput()
{
    auto has = entry<bool (*)()>("tarnvel_multimedia_has_audio_input");
    return has && has();
}

QImage Multimedia::takePhoto(QWidget* parent, const QString& title)
{
    auto take = entry<QImage (*)(QWidget*, const QString&)>("tarnvel_multimedia_take_photo");
    return take ? take(parent, title) : QImage();
}

QString Multimedia::recordVideo(QWidget* parent, const QString& title, const QString& folder)
{
    auto record = entry<QString (*)(QWidget*, const QString&, const QString&)>("tarnvel_multimedia_record_video");
    return record ? record(parent, title, folder) : QString();
}

std::unique_ptr<CodeCamera> Multimedia::codeCamera()
{
    auto make = entry<CodeCamera* (*)()>("tarnvel_multimedia_code_camera");
    // The module returns a raw pointer, which belongs to the caller from here on.
    return std::unique_ptr<CodeCamera>(make ? make() : nullptr);
}

QObject* Multimedia::player(const QString& path, QObject* owner, QWidget** video, const PlayerChanged& changed)
{
    auto make = entry<QObject* (*)(const QString&, QObject*, QWidget**, const PlayerChanged&)>(
        "tarnvel_multimedia_player");
    return make ? make(path, owner, video, changed) : nullptr;
}

} // namespace platform
