#pragma once
#include "foundation/shell/CScreenRegistry.h"

#include <QString>

#include <functional>

// The sounds, the voice recorder and the audio player run on Qt Multimedia,
// in the audio module (libtarnvel_audio.so) that the first of them loads, so
// that Qt Multimedia stays out of the app's start. Main thread.
class CAudioPages {
public:
    // What the module gives: the registry's audio entries (playSysSound,
    // voicePage, recordVoice, audioPlayer, isAudioInPlay, stopAudioPlay,
    // startAudioPlay) and the rest below.
    struct Entries {
        CScreenRegistry::Pages pages;
        std::function<bool(const QString& path)> loadSoundFile;
        std::function<bool(const QString& path)> playSoundFile;
        std::function<void()> repairLeftRecording;
        std::function<int()> soundsPlayed;
    };

    // Puts the audio entries into `pages`, each loading the module on its
    // first call; whether the player plays, and stopping or starting it,
    // load nothing (no module, no player). A recording the app did not stop
    // last time is repaired now (which loads the module only then).
    static void registerInto(CScreenRegistry::Pages& pages);
    // CPlaySysSoundManager's, through the module.
    static void playSysSound(const QString& name);
    static bool loadSoundFile(const QString& path);
    static bool playSoundFile(const QString& path);
    // How many sounds were started (test hook); 0 before the module loads.
    static int soundsPlayed();
    // The user default that names a recording being written.
    static QString openRecordingKey();

private:
    // Null when the module cannot be loaded.
    static const Entries* entries();
};
