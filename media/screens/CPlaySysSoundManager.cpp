/*
 * Keeps one cache of sounds for the process and plays from it by key. The static entry points
 * check the sound setting and the name, then pass on to play(), which finds or makes the sound and
 * counts it once it was accepted. Files named by path share the same cache under a prefixed key
 * and enter it through loadSoundFile().
 */
#include "media/screens/CPlaySysSoundManager.h"

#include "foundation/engine/CGlobals.h"

namespace {
// Sounds named by path are kept apart from the sound folder's names.
QString soundFileKey(const QString& path) { return QStringLiteral("file:") + path; }
} // namespace

CPlaySysSoundManager* CPlaySysSoundManager::getManager()
{
    static CPlaySysSoundManager* manager = new CPlaySysSoundManager;
    return manager;
}

void CPlaySysSoundManager::playSysSound(const QString& name)
{
    if (!CGlobals::getGlobals()->isPlayVoice() || name.isEmpty())
        return;
    // The name comes from the settings file: it must not lead out of the
    // sound folder.
    if (name.startsWith(QLatin1Char('.')) || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return;
    getManager()->play(name, false);
}

void CPlaySysSoundManager::playSysSoundAndAlarm(const QString& name)
{
    // With the setting off there is not even an alert, while an empty or unacceptable name still
    // gives one without a sound.
    if (!CGlobals::getGlobals()->isPlayVoice())
        return;
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\'))) {
        onlyAlarm();
        return;
    }
    getManager()->play(name, true);
}

void CPlaySysSoundManager::onlyAlarm() { CPlaySysSound::alert(); }

CPlaySysSound* CPlaySysSoundManager::getOrCreateSysSound(const QString& name)
{
    if (CPlaySysSound* sound = getPlaySysSound(name))
        return sound;
    CPlaySysSound* sound = CPlaySysSound::createPlaySysSound(name);
    addPlaySysSound(name, sound);
    return sound;
}

bool CPlaySysSoundManager::loadSoundFile(const QString& path)
{
    const QString key = soundFileKey(path);
    CPlaySysSound* sound = getPlaySysSound(key);
    if (!sound) {
        sound = CPlaySysSound::createPlaySysSoundFromPath(path);
        addPlaySysSound(key, sound);
    }
    return sound->isLoaded();
}

bool CPlaySysSoundManager::playSoundFile(const QString& path)
{
    if (!loadSoundFile(path))
        return false;
    // Relies on loadSoundFile() having cached the key. Otherwise getOrCreateSysSound() would look
    // for the prefixed key as a name in the sound folder.
    play(soundFileKey(path), false);
    return true;
}

void CPlaySysSoundManager::addPlaySysSound(const QString& name, CPlaySysSound* sound)
{
    CPlaySysSound* old = m_SysSoundManager.value(name);
    // Adding the same object again must stop here, or the delete below would destroy the sound
    // about to be stored. Otherwise the manager takes ownership, and pointers to the replaced
    // sound become invalid.
    if (old == sound)
        return;
    delete old;
    sound->setParent(this);
    m_SysSoundManager.insert(name, sound);
}

CPlaySysSound* CPlaySysSoundManager::getPlaySysSound(const QString& name) const
{
    return m_SysSoundManager.value(name);
}

// An unknown name yields a null pointer, whose deletion does nothing.
void CPlaySysSoundManager::removePlaySysSound(const QString& name) { delete m_SysSoundManager.take(name); }

void CPlaySysSoundManager::play(const QString& name, bool andAlert)
{
    CPlaySysSound* sound = getOrCreateSysSound(name);
    // Count and last name change only for a loaded sound. For a file played by path the last name
    // is the prefixed key, such as "file:/a/b.wav".
    if (!(andAlert ? sound->playAndAlert() : sound->play()))
        return;
    ++m_PlayCount;
    m_LastName = name;
}
