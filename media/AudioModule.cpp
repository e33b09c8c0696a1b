// The entry point of the audio module (libtarnvel_audio.so): the sounds, the
// voice recorder and the audio player on Qt Multimedia, loaded by the first
// of them (media/screens/CAudioPages.h).
#include "media/screens/CAudioPages.h"
#include "media/screens/CAvAudioManager.h"
#include "media/screens/CPlaySysSoundManager.h"
#include "media/screens/CVoiceController.h"
#include "media/screens/MDAudioPlayerController.h"
#include "appearance/CEffectManager.h"
#include "foundation/ui/CFunction.h"

// C linkage and default visibility keep the symbol findable under this plain name in the shared
// library. The caller gets a pointer to a static table and must not free it.
extern "C" __attribute__((visibility("default"))) const CAudioPages::Entries* tarnvel_audio_entries()
{
    // Filled once, on the first call; later calls return the same table.
    static const CAudioPages::Entries entries = [] {
        CAudioPages::Entries e;
        e.pages.playSysSound = [](const QString& name) { CPlaySysSoundManager::playSysSound(name); };
        e.pages.voicePage = []() -> platform::ViewController* { return CVoiceController::createVoiceController(); };
        e.pages.recordVoice = &CAvAudioManager::recordToFile;
        e.pages.audioPlayer = [](const QString& fullPath, platform::ViewController* over, bool live) {
            // With live set the page is the shared one, reused while it exists; without it each
            // call makes a new page.
            MDAudioPlayerController* page = live ? MDAudioPlayerController::getAudioPlayerController(fullPath)
                                                 : MDAudioPlayerController::createAudioPlayerController(fullPath);
            // The shared page may already be showing, and is then left in place with its new track
            // list. Without a controller to present over, one is looked up.
            if (!page->isOnScreen())
                CEffectManager::presentViewControllerEffect(page,
                                                            over ? over : CFunction::getNeedUseViewController());
        };
        e.pages.isAudioInPlay = [] { return MDAudioPlayerController::isAudioInPlay(); };
        e.pages.stopAudioPlay = [] { MDAudioPlayerController::stopAudioPlay(); };
        // The controller argument is dropped, as starting playback presents no page.
        e.pages.startAudioPlay = [](platform::ViewController*) { MDAudioPlayerController::startAudioPlay(); };
        e.loadSoundFile = [](const QString& path) { return CPlaySysSoundManager::getManager()->loadSoundFile(path); };
        e.playSoundFile = [](const QString& path) { return CPlaySysSoundManager::getManager()->playSoundFile(path); };
        e.repairLeftRecording = [] { CAvAudioManager::repairLeftRecording(); };
        e.soundsPlayed = [] { return CPlaySysSoundManager::getManager()->playCount(); };
        return e;
    }();
    return &entries;
}
