/*
 * Holds the five syntax colours and the colouring switch in one shared object, and mirrors them in
 * a property file. An invalid QColor means "not set": getters replace it with a built-in default,
 * while save() leaves it out. The object loads the file when first asked for; after that, setters
 * change the fields in memory and write the file only when told to. Index access, the key table
 * and the field arrays all use the same order.
 */
#include "editor/engine/CWordColorManager.h"

#include "editor/engine/CCodeSkin.h"
#include "foundation/engine/CAppPaths.h"
#include "foundation/engine/CColorValues.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/engine/CPropertyFile.h"

#include <QVariantMap>

namespace {

const QString kWordColorFile = QStringLiteral("wordcolor.plist");
// The order must match the field arrays in save() and load(), which pair keys and fields by
// position; a swap would give a colour to the wrong kind of word.
const char* const kKeys[] = {"KeyWordColor", "ObjectColor", "DigiterColor", "StringColor", "CommentsColor"};

QColor orDefault(const QColor& set, int r, int g, int b)
{
    return set.isValid() ? set : QColor(r, g, b);
}

} // namespace

CWordColorManager* CWordColorManager::getWordColorManager()
{
    // The lambda runs once, at the first call, so the file is loaded before anyone sees the
    // object. It is never deleted.
    static CWordColorManager* manager = [] {
        auto* m = new CWordColorManager();
        m->load();
        return m;
    }();
    return manager;
}

QString CWordColorManager::filePath()
{
    return CAppPaths::getSaveColorFullPath(kWordColorFile);
}

QString CWordColorManager::getIndexName(int index) const
{
    if (index < 0 || index > 4)
        return {};
    switch (index) {
    case 0: return CLanguageManager::getGlobalValueByKey(QStringLiteral("keywords"));
    case 1: return CLanguageManager::getGlobalValueByKey(QStringLiteral("sysLib"));
    case 2: return CLanguageManager::getGlobalValueByKey(QStringLiteral("numbers"));
    case 3: return CLanguageManager::getGlobalValueByKey(QStringLiteral("string"));
    default: return CLanguageManager::getGlobalValueByKey(QStringLiteral("comments"));
    }
}

QColor CWordColorManager::getIndexColor(int index) const
{
    switch (index) {
    case 0: return getKeyWordColor();
    case 1: return getObjectColor();
    case 2: return getDigiterColor();
    case 3: return getStringColor();
    case 4: return getCommentsColor();
    }
    // An index outside 0..4 gets the current skin's plain text colour, whereas setColorByIndex
    // ignores such an index.
    return CCodeSkin::current().textColor;
}

void CWordColorManager::setColorByIndex(int index, const QColor& color, bool andIsSave)
{
    switch (index) {
    case 0: setKeyWordColor(color, andIsSave); break;
    case 1: setObjectColor(color, andIsSave); break;
    case 2: setDigiterColor(color, andIsSave); break;
    case 3: setStringColor(color, andIsSave); break;
    case 4: setCommentsColor(color, andIsSave); break;
    }
}

// Passing false lets a caller change several colours and write the file once at the end.
void CWordColorManager::doSave(bool flag)
{
    if (flag)
        save();
}

void CWordColorManager::setKeyWordColor(const QColor& color, bool andIsSave)
{
    m_KeyWordColor = color;
    doSave(andIsSave);
}

void CWordColorManager::setObjectColor(const QColor& color, bool andIsSave)
{
    m_ObjectColor = color;
    doSave(andIsSave);
}

void CWordColorManager::setDigiterColor(const QColor& color, bool andIsSave)
{
    m_DigiterColor = color;
    doSave(andIsSave);
}

void CWordColorManager::setStringColor(const QColor& color, bool andIsSave)
{
    m_StringColor = color;
    doSave(andIsSave);
}

void CWordColorManager::setCommentsColor(const QColor& color, bool andIsSave)
{
    m_CommentsColor = color;
    doSave(andIsSave);
}

void CWordColorManager::setIsUseWordcolor(bool on, bool andIsSave)
{
    m_IsUseWordColor = on;
    doSave(andIsSave);
}

void CWordColorManager::clearAllColor()
{
    // Invalid colours bring the getters back to their defaults, and the save writes a file without
    // colour keys. The colouring switch keeps its value.
    m_KeyWordColor = m_ObjectColor = m_DigiterColor = m_StringColor = m_CommentsColor = QColor();
    save();
}

// With no colour set this gives (0, 122, 255). A caller can't tell from the getter whether a
// colour was set or is the default.
QColor CWordColorManager::getKeyWordColor() const { return orDefault(m_KeyWordColor, 0, 122, 255); }
QColor CWordColorManager::getObjectColor() const { return orDefault(m_ObjectColor, 255, 90, 0); }
QColor CWordColorManager::getDigiterColor() const { return orDefault(m_DigiterColor, 255, 20, 147); }
QColor CWordColorManager::getStringColor() const { return orDefault(m_StringColor, 113, 153, 0); }
QColor CWordColorManager::getCommentsColor() const { return orDefault(m_CommentsColor, 197, 193, 190); }

bool CWordColorManager::save() const
{
    const QColor* fields[] = {&m_KeyWordColor, &m_ObjectColor, &m_DigiterColor, &m_StringColor, &m_CommentsColor};
    QVariantMap root;
    for (int i = 0; i < 5; ++i)
        if (fields[i]->isValid())
            root.insert(QLatin1String(kKeys[i]), CColorValues::getRGBFromUIColor(*fields[i]));
    root.insert(QStringLiteral("isUseWordColor"), m_IsUseWordColor);
    return CPropertyFile::writeSettingsToFullFile(root, filePath());
}

bool CWordColorManager::lastSaveFailed() const
{
    return CPropertyFile::settingsWriteFailed(filePath());
}

void CWordColorManager::load()
{
    const QVariant v = CPropertyFile::readSettingsFromFullFile(filePath(), QMetaType::QVariantMap);
    // Without a readable file the fields stay as they are, which at first use means unset colours
    // and colouring on.
    if (!v.isValid())
        return;
    const QVariantMap root = v.toMap();
    QColor* fields[] = {&m_KeyWordColor, &m_ObjectColor, &m_DigiterColor, &m_StringColor, &m_CommentsColor};
    for (int i = 0; i < 5; ++i) {
        const QVariant c = root.value(QLatin1String(kKeys[i]));
        // A missing key leaves its field alone, so calling load() again doesn't clear a colour
        // that the file no longer has.
        if (c.isValid())
            *fields[i] = CColorValues::getUIColorFromRGB(c.toList());
    }
    const QVariant use = root.value(QStringLiteral("isUseWordColor"));
    if (use.isValid())
        m_IsUseWordColor = use.toBool();
}
