#pragma once
#include <functional>

// The bracket round every recording and playback of the app's own sounds:
// opening it pauses the app's live music player when it plays, and closing
// it plays that player on again. Other applications' audio is left alone.
// Main thread only.
class CVoiceManager {
public:
    // The live player the bracket pauses and resumes (empty: none yet).
    struct LivePlayer {
        std::function<bool()> isPlaying;
        std::function<void()> pause;
        std::function<void()> play;
    };
    static void setLivePlayer(const LivePlayer& player);

    static CVoiceManager* getVoiceManager();
    static void closeVoiceManager();

    void setAudioActive(bool active);
    void startAudioSession();
    void stopAudioSession();

    bool m_IsStartAudioSession = false;
    bool m_IsIpodPlaying = false;
    bool m_IsOtherAppPlaying = false;
    bool isAudioActive() const { return m_IsActive; }

private:
    bool m_IsActive = false;
};
