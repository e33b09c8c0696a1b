#pragma once
#include "media/screens/CPlaySysSound.h"

#include <QHash>
#include <QObject>

// Plays the app's short sounds (the tip sound of the settings) from the
// sound folder when sounds are on. Each name's sound is made on its first
// use and kept for the life of the process.
class CPlaySysSoundManager : public QObject {
    Q_OBJECT
public:
    static CPlaySysSoundManager* getManager();
    static CPlaySysSoundManager* getPlaySysSoundManager() { return getManager(); }
    // Plays the named sound unless the setting "isPlayVoice" is off. Names
    // are plain file names of the sound folder; any other plays nothing.
    static void playSysSound(const QString& name);
    // The same with the alert.
    static void playSysSoundAndAlarm(const QString& name);
    static void onlyAlarm();
    int alarmCount() const { return CPlaySysSound::alertCount(); }

    // The cached sounds by name (the manager owns them): a name read once
    // keeps its sound, even one that plays nothing, until removed.
    CPlaySysSound* getOrCreateSysSound(const QString& name);
    void addPlaySysSound(const QString& name, CPlaySysSound* sound);
    CPlaySysSound* getPlaySysSound(const QString& name) const;
    void removePlaySysSound(const QString& name);
    // A sound file the app itself names by its path (not a user's name):
    // read once and kept. loadSoundFile tells whether it is a sound;
    // playSoundFile plays it (false when it is none).
    bool loadSoundFile(const QString& path);
    bool playSoundFile(const QString& path);

    // How many sounds were started (test hook), and the last one's name.
    int playCount() const { return m_PlayCount; }
    QString lastPlayedName() const { return m_LastName; }

private:
    CPlaySysSoundManager() = default;
    void play(const QString& name, bool andAlert);

    QHash<QString, CPlaySysSound*> m_SysSoundManager;
    int m_PlayCount = 0;
    QString m_LastName;
};
