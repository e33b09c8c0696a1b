/*
 * Connects the app's audio calls to a module that is loaded on demand. Calls that need sound or a
 * page go through entries(), which loads the module and keeps its function table; questions about
 * playback, and stopping or starting it, first check whether the module is loaded. registerInto
 * puts both kinds into the registry as small functions that look up the table when called.
 */
#include "media/screens/CAudioPages.h"

#include "foundation/engine/CGlobals.h"
#include "platform/core/ModuleLoader.h"
#include "platform/core/UserDefaults.h"

namespace {

const QString kModule = QStringLiteral("audio");

} // namespace

const CAudioPages::Entries* CAudioPages::entries()
{
    using Get = const Entries* (*)();
    // The static is initialised once, so a failed load is remembered as null and not tried again.
    // The table is kept by pointer and must stay valid as long as the app runs.
    static const Entries* loaded = [] {
        // The cast checks nothing: the module's function must match Get, and both sides must agree
        // on the layout of Entries.
        auto get = reinterpret_cast<Get>(platform::ModuleLoader::entry(kModule, "tarnvel_audio_entries"));
        return get ? get() : nullptr;
    }();
    return loaded;
}

QString CAudioPages::openRecordingKey()
{
    return QStringLiteral("OpenRecordingFile");
}

void CAudioPages::playSysSound(const QString& name)
{
    // Sounds off: nothing to load.
    if (!CGlobals::getGlobals()->isPlayVoice() || name.isEmpty())
        return;
    if (const Entries* audio = entries())
        audio->pages.playSysSound(name);
}

bool CAudioPages::loadSoundFile(const QString& path)
{
    const Entries* audio = entries();
    // False also when the module cannot be loaded.
    return audio && audio->loadSoundFile(path);
}

bool CAudioPages::playSoundFile(const QString& path)
{
    const Entries* audio = entries();
    return audio && audio->playSoundFile(path);
}

int CAudioPages::soundsPlayed()
{
    // Asking entries() first would load the module just to report 0.
    return platform::ModuleLoader::isLoaded(kModule) ? entries()->soundsPlayed() : 0;
}

void CAudioPages::registerInto(CScreenRegistry::Pages& pages)
{
    pages.playSysSound = [](const QString& name) { playSysSound(name); };
    pages.voicePage = []() -> platform::ViewController* {
        const Entries* audio = entries();
        // A caller gets null when the module cannot be loaded.
        return audio ? audio->pages.voicePage() : nullptr;
    };
    pages.recordVoice = [](const QString& fullPath, QWidget* hudView,
                           const std::function<void(const QString& fullPath)>& finished) {
        const Entries* audio = entries();
        return audio && audio->pages.recordVoice(fullPath, hudView, finished);
    };
    pages.audioPlayer = [](const QString& fullPath, platform::ViewController* over, bool live) {
        if (const Entries* audio = entries())
            audio->pages.audioPlayer(fullPath, over, live);
    };
    // Without the module nothing was ever played.
    pages.isAudioInPlay = [] { return platform::ModuleLoader::isLoaded(kModule) && entries()->pages.isAudioInPlay(); };
    pages.stopAudioPlay = [] {
        if (platform::ModuleLoader::isLoaded(kModule))
            entries()->pages.stopAudioPlay();
    };
    pages.startAudioPlay = [](platform::ViewController* over) {
        if (platform::ModuleLoader::isLoaded(kModule))
            entries()->pages.startAudioPlay(over);
    };
    // An absent default reads as an empty string, so a normal start does not load the module here.
    if (!platform::UserDefaults::standard().value(openRecordingKey()).toString().isEmpty()) {
        if (const Entries* audio = entries())
            audio->repairLeftRecording();
    }
}
