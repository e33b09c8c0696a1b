/*
 * Remembers, between a start and a stop, whether the live player was interrupted, so that the stop
 * resumes only a player that the start paused. The player is reached through three replaceable
 * callbacks held in a function-local static, apart from the manager, so they survive closing it.
 * Each start measures the player afresh, so it should be closed by its stop before the next one
 * begins.
 */
#include "media/screens/CVoiceManager.h"

namespace {
CVoiceManager::LivePlayer& voiceLivePlayer()
{
    static CVoiceManager::LivePlayer player;
    return player;
}
CVoiceManager*& voiceManagerInstance()
{
    static CVoiceManager* manager = nullptr;
    return manager;
}
} // namespace

void CVoiceManager::setLivePlayer(const LivePlayer& player) { voiceLivePlayer() = player; }

CVoiceManager* CVoiceManager::getVoiceManager()
{
    CVoiceManager*& manager = voiceManagerInstance();
    if (!manager)
        manager = new CVoiceManager;
    return manager;
}

void CVoiceManager::closeVoiceManager()
{
    delete voiceManagerInstance();
    voiceManagerInstance() = nullptr;
}

void CVoiceManager::setAudioActive(bool active) { m_IsActive = active; }

void CVoiceManager::startAudioSession()
{
    m_IsStartAudioSession = true;
    const LivePlayer& live = voiceLivePlayer();
    // An empty callback counts as not playing, so the bracket also works before a player is set.
    m_IsIpodPlaying = live.isPlaying && live.isPlaying();
    if (m_IsIpodPlaying && live.pause)
        live.pause();
    // Other applications keep playing: the desktop mixes their sound.
    m_IsOtherAppPlaying = false;
    setAudioActive(true);
}

void CVoiceManager::stopAudioSession()
{
    // A stop without a start ends here and leaves the player alone.
    if (!m_IsStartAudioSession)
        return;
    m_IsStartAudioSession = false;
    const LivePlayer& live = voiceLivePlayer();
    if (m_IsIpodPlaying) {
        m_IsIpodPlaying = false;
        if (live.play)
            live.play();
    } else if (m_IsOtherAppPlaying) {
        setAudioActive(false);
    }
}
