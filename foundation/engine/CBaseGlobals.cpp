/*
 * Keeps the app's settings in one object and stores them together in global.plist, with the tab
 * bar order in globaltabbars.plist. The constructor sets the defaults, load() lays the stored
 * record over them, and loadTarBarNames() then brings in the tab order. Setters change fields
 * under m_Lock, and those that save rewrite the whole record through saveLocked() and
 * toPropertyList(). The file is written on another thread, so lastSaveFailed() is there to ask
 * about the outcome afterwards. Some methods take m_Lock again while their caller holds it, so it
 * has to be a recursive mutex.
 */
#include "foundation/engine/CBaseGlobals.h"

#include "foundation/engine/CColorValues.h"
#include "foundation/engine/CHardWare.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/engine/CLockKeyHash.h"
#include "foundation/engine/CMd5UseFuncs.h"
#include "foundation/engine/CPropertyFile.h"
#include "platform/core/Bundle.h"
#include "platform/core/FileWriteQueue.h"
#include "platform/core/Device.h"

#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

#include <cmath>

namespace {

const char* const kGlobalFile = "global.plist";
const char* const kTabbarFile = "globaltabbars.plist";
const char* const kDefaultEffectIcon = "effectico/1.png";

// Built-in addresses; stored in global.plist where the record keeps them.
const char* const kEnTutorialHost = "docs.python.org";
const char* const kCnTutorialPage = "www.runoob.com/python3/python3-tutorial.html";
const char* const kMainSiteHost = "tarnvel.org";
// Used by getControlHosts() as long as no list of hosts has been set or loaded.
const char* const kControlHosts[] = {"tarnvel.org", "www.tarnvel.org"};
// The getter returns this text with "%@" still in it; nothing here puts an id in its place.
const char* const kReviewUrl = "https://store.tarnvel.org/app/id%@?action=write-review";
const char* const kAppPageUrl = "https://store.tarnvel.org/app/id%@?mt=8";

// Scales a version number to an integer, cutting off the rest. The small addend makes up for
// binary rounding: 2.3 * 100 comes out as 229.99999999999997, which would be cut to 229 instead of
// 230.
int truncatedTimes(double v, int factor)
{
    return static_cast<int>(std::trunc(v * factor + 1e-9));
}

} // namespace

// Sets the values that hold when there is no record, or when a record lacks a key. load() changes
// only what it finds, with the password as the exception, so a new setting that needs a start
// value other than its member default gets it here.
CBaseGlobals::CBaseGlobals()
{
    // The system language is only a starting point. m_LanguageChosen is not set here, so
    // toPropertyList() leaves the language out and a later start can follow a changed system
    // language.
    m_LanguageType = CLanguageManager::languageTypeForLanguage(CLanguageManager::getSysLanguange());
    m_TextFontSize = platform::Device::isPhone() ? 14 : 18;
    m_TextFontName = systemFontName();
    m_ClockTextColor = QColor::fromRgbF(0, 1, 0);
    m_EnUrl = QString::fromLatin1(kEnTutorialHost);
    m_CnUrl = QString::fromLatin1(kCnTutorialPage);
    m_AppReviewUrl = QString::fromLatin1(kReviewUrl);
    m_AppGetUrlHttp = QString::fromLatin1(kAppPageUrl);
    m_AppGetUrlItmsApps = QString::fromLatin1(kAppPageUrl);
    m_UrlCheckVersion = QStringLiteral("2.0");
    m_EffectIcon = QString::fromLatin1(kDefaultEffectIcon);
    m_UserEmail = QStringLiteral("");
    m_MainUrl = QString::fromLatin1(kMainSiteHost);
    m_GZHUrl = QStringLiteral("");
    initLockPlace();
}

// Opens places "0" to "4". The map is cleared first, so calling this again also drops any other
// place added by setPasswordPost().
void CBaseGlobals::initLockPlace()
{
    QMutexLocker l(&m_Lock);
    m_LockPlaces.clear();
    for (int i = 0; i <= 4; ++i)
        m_LockPlaces.insert(QString::number(i), true);
}

QString CBaseGlobals::systemFontName()
{
    // QFontDatabase needs a running QGuiApplication. With a plain core application, or none at
    // all, the generic family name below is used instead.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    return QStringLiteral("Monospace");
}

// Lets load() replace a stored font that is no longer installed. An empty name counts as missing,
// so it is replaced by the system font too.
bool CBaseGlobals::fontExists(const QString& name) const
{
    if (name.isEmpty())
        return false;
    // Without a GUI application the installed fonts can't be asked for, so the name is accepted.
    // Answering false would make load() drop the user's font in such a run.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return true;
    // The second test is needed because the system font may be a generic alias that the list of
    // families does not contain.
    return QFontDatabase::families().contains(name, Qt::CaseInsensitive)
        || name == systemFontName();
}

double CBaseGlobals::bundleVersionNumber()
{
    return platform::Bundle::version().toDouble();
}

// Not part of the lock password's path: setPassword() hashes with CLockKeyHash.
QString CBaseGlobals::encodePassword(const QString& text)
{
    return CMd5UseFuncs::encodePassword(text);
}

QStringList CBaseGlobals::defaultTabbarNames()
{
    return {QStringLiteral("pythonImage"), QStringLiteral("web"), QStringLiteral("nearFriendImage"),
            QStringLiteral("setImage")};
}

// The names loadTarBarNames() accepts from the file. A new tab must be listed here, or it is
// dropped from the user's stored order at the next load.
QStringList CBaseGlobals::knownTabbarNames()
{
    return defaultTabbarNames();
}

// The caller holds m_Lock. A type of 0 or below is kept in the field but not passed on, so the
// language manager stays with the language it had.
void CBaseGlobals::applyLanguageLocked(int type)
{
    m_LanguageType = type;
    if (type > 0)
        CLanguageManager::setGlobalLanguageType(type);
}

// --- setters -------------------------------------------------------------

#define SAVE_IF(flag) do { if (flag) saveLocked(); } while (0)

// Marks the language as chosen, and from then on it is written to the record and wins over the
// system language. With andIsSave false the change stays in memory until some later save writes
// the whole record, so several changes can share one write.
void CBaseGlobals::setLanguageType(int type, bool andIsSave)
{
    QMutexLocker l(&m_Lock);
    m_LanguageChosen = true;
    applyLanguageLocked(type);
    SAVE_IF(andIsSave);
}

void CBaseGlobals::setIsPlayVoice(bool on, bool andIsSave) { QMutexLocker l(&m_Lock); m_IsPlayVoice = on; SAVE_IF(andIsSave); }
void CBaseGlobals::setUseVoice(const QString& name, bool andIsSave) { QMutexLocker l(&m_Lock); m_UseVoiceName = name; SAVE_IF(andIsSave); }

// The tab order has its own file and does not go through saveLocked(). An empty list is never
// written: the call returns true, the earlier file stays, and getAllUseTabbar() fills in the
// defaults.
bool CBaseGlobals::setTabbarNames(const QStringList& names, bool andIsSave)
{
    QMutexLocker l(&m_Lock);
    m_TabBarItemNames = names;
    if (andIsSave && !m_TabBarItemNames.isEmpty())
        return CPropertyFile::writeSettingsToFile(QVariant(m_TabBarItemNames), QString::fromLatin1(kTabbarFile));
    return true;
}

bool CBaseGlobals::lastTabbarSaveFailed() const
{
    return CPropertyFile::settingsWriteFailed(CPropertyFile::documentsFile(QString::fromLatin1(kTabbarFile)));
}

void CBaseGlobals::setIsNeedHelp(bool on, bool andIsSave) { QMutexLocker l(&m_Lock); m_IsHelp = on ? 1 : 0; SAVE_IF(andIsSave); }

// An empty path restores the default icon, so the field never becomes empty through this setter.
void CBaseGlobals::setBackEffectIcon(const QString& path, bool andIsSave)
{
    QMutexLocker l(&m_Lock);
    m_EffectIcon = path.isEmpty() ? QString::fromLatin1(kDefaultEffectIcon) : path;
    SAVE_IF(andIsSave);
}

// Counts app starts on a scale tied to the version and returns true on just one of them. For
// version 2.3, s is 230: a count of 0 becomes 1 and is lifted to 217, the next calls give 218, 219
// and so on, and the seventh reaches 223 (s - 7) and returns true. After an update s is larger, so
// the count can climb to a new s - 7.
bool CBaseGlobals::addOpenNum(bool save)
{
    QMutexLocker l(&m_Lock);
    const int s = truncatedTimes(bundleVersionNumber(), 100);
    // Past s the count rests at s + 1 (a stored number near the top of int
    // never overflows).
    if (m_OpenNum >= s) {
        // Not saved, as the stored count already is at or past s and the next start ends up here
        // again.
        m_OpenNum = s + 1;
        return false;
    }
    ++m_OpenNum;
    // Lifts a count left far behind, by a new install or a big version step, so that the true
    // result is at most six further calls away.
    if (m_OpenNum < s - 13)
        m_OpenNum = s - 13;
    SAVE_IF(save);
    return m_OpenNum == s - 7;
}

// Moves the count past the value at which addOpenNum() returns true. For version 2.3 any count up
// to 223 becomes 224, the next start counts 225, and 223 is not met again in this version. A count
// already beyond that is left alone and nothing is written.
void CBaseGlobals::changeOpenNumNoNoteRate()
{
    QMutexLocker l(&m_Lock);
    const int s = truncatedTimes(bundleVersionNumber(), 100);
    if (m_OpenNum <= s - 7) {
        m_OpenNum = s - 6;
        saveLocked();
    }
}

void CBaseGlobals::setClockWordColor(const QColor& color, bool andIsSave) { QMutexLocker l(&m_Lock); m_ClockTextColor = color; SAVE_IF(andIsSave); }

// Takes the plain text and keeps only its hash. An empty text is stored unhashed, because an empty
// field means that no password is set; hashing it would turn "none" into a password.
void CBaseGlobals::setPassword(const QString& text, bool andIsSave)
{
    QMutexLocker l(&m_Lock);
    m_Password = text.isEmpty() ? text : CLockKeyHash::hashKey(text);
    SAVE_IF(andIsSave);
}

// Stores the text as given, so it must already be in the form CLockKeyHash::hashKey() produces.
// Passing plain text here would put it in the record unhashed.
void CBaseGlobals::setPasswordHash(const QString& stored, bool andIsSave)
{
    QMutexLocker l(&m_Lock);
    m_Password = stored;
    SAVE_IF(andIsSave);
}

// The count and the wait time change under one lock and go into the same write, so the record
// never pairs a new count with an old time. Being in the record, they outlast a restart when
// andIsSave is set.
void CBaseGlobals::setLockFails(int failNum, qint64 waitUntilMs, bool andIsSave)
{
    QMutexLocker l(&m_Lock);
    m_LockFailNum = failNum;
    m_LockWaitUntil = waitUntilMs;
    SAVE_IF(andIsSave);
}

// Places are keyed by their number as decimal text, the same form initLockPlace() and
// getIsOpenForLockPlace() use. A place with no entry reads as not open.
void CBaseGlobals::setPasswordPost(long place, bool andIsOpen, bool andIsSave)
{
    QMutexLocker l(&m_Lock);
    m_LockPlaces.insert(QString::number(place), andIsOpen);
    SAVE_IF(andIsSave);
}

void CBaseGlobals::setIsUseGestureForEffect(bool on, bool andIsSave) { QMutexLocker l(&m_Lock); m_IsUseGestureToEffect = on; SAVE_IF(andIsSave); }

// Type and section belong together, since the valid types depend on the section. The pair is
// stored unchecked here; load() brings values outside the range back into it.
void CBaseGlobals::setEffectType(int type, int section)
{
    QMutexLocker l(&m_Lock);
    m_EffectType = type;
    m_EffectSection = section;
    saveLocked();
}

void CBaseGlobals::setShowBackAnimation(bool on, bool andIsSave) { QMutexLocker l(&m_Lock); m_IsShowBackAnimation = on; SAVE_IF(andIsSave); }
void CBaseGlobals::setIsFirstOpen(bool on) { QMutexLocker l(&m_Lock); m_IsFirstOpen = on; saveLocked(); }
void CBaseGlobals::setIsThisVersionNeedToScore(bool on, bool andIsSave) { QMutexLocker l(&m_Lock); m_IsThisVersionNeedToScore = on; SAVE_IF(andIsSave); }
void CBaseGlobals::setIsSliderToClose(bool on, bool andIsSave) { QMutexLocker l(&m_Lock); m_IsSliderToClose = on; SAVE_IF(andIsSave); }

void CBaseGlobals::setPointX(int x, int pointY)
{
    QMutexLocker l(&m_Lock);
    // An unchanged position costs no file write, which matters if the caller reports it often.
    if (x == m_PointX && pointY == m_PointY)
        return;
    m_PointX = x;
    m_PointY = pointY;
    saveLocked();
}

// There is no save flag here, so every call rewrites the record, even when the value stays the
// same.
void CBaseGlobals::setNewVersionUpdateData(int version) { QMutexLocker l(&m_Lock); m_NewVersionUpdateData = version; saveLocked(); }
void CBaseGlobals::setIgoneCase(bool on) { QMutexLocker l(&m_Lock); m_IsSearchIgoneCase = on; saveLocked(); }
void CBaseGlobals::setSearchType(int type) { QMutexLocker l(&m_Lock); m_SearchMarchWordType = type; saveLocked(); }
void CBaseGlobals::setIsUseAutoComplete(bool on) { QMutexLocker l(&m_Lock); m_IsUseAutoComplete = on; saveLocked(); }
void CBaseGlobals::setIsUseSignAutoComplete(bool on) { QMutexLocker l(&m_Lock); m_IsUseSignAutoComplete = on; saveLocked(); }
void CBaseGlobals::setIsUseKOKeyboard(bool on) { QMutexLocker l(&m_Lock); m_IsUseKOKeyboard = on; saveLocked(); }
void CBaseGlobals::setOpenFoldRefresh(bool on) { QMutexLocker l(&m_Lock); m_OpenFoldRefresh = on; saveLocked(); }
void CBaseGlobals::setIsNeedTopButton(bool on) { QMutexLocker l(&m_Lock); m_IsNeedTopButton = on; saveLocked(); }
void CBaseGlobals::setIsNeedRandomColor(bool on) { QMutexLocker l(&m_Lock); m_IsNeedRandomColor = on; saveLocked(); }

void CBaseGlobals::setTextFontName(const QString& name, int fontSize, bool isSave)
{
    QMutexLocker l(&m_Lock);
    m_TextFontSize = fontSize;
    m_TextFontName = name;
    SAVE_IF(isSave);
}

void CBaseGlobals::setIsNeedShadow(bool on, bool andIsSave) { QMutexLocker l(&m_Lock); m_IsNeedShadow = on; SAVE_IF(andIsSave); }
void CBaseGlobals::setUserEmail(const QString& email) { QMutexLocker l(&m_Lock); m_UserEmail = email; saveLocked(); }
// Memory only: toPropertyList() has no key for this field, nor for the two set below, so after a
// restart they are back at their start values.
void CBaseGlobals::setIsUseWebApp(int value) { QMutexLocker l(&m_Lock); m_IsUseWebApp = value; }
void CBaseGlobals::setMainUrl(const QString& host) { QMutexLocker l(&m_Lock); m_MainUrl = host; }
void CBaseGlobals::setGZHUrl(const QString& url) { QMutexLocker l(&m_Lock); m_GZHUrl = url; }

// An empty list brings back the built-in hosts, see getControlHosts().
void CBaseGlobals::setControlHosts(const QStringList& hosts, bool andIsSave)
{
    QMutexLocker l(&m_Lock);
    m_ControlHosts = hosts;
    SAVE_IF(andIsSave);
}

void CBaseGlobals::setThemeServerUrl(const QString& url, bool andIsSave)
{
    QMutexLocker l(&m_Lock);
    m_ThemeServerUrl = url.trimmed();
    SAVE_IF(andIsSave);
}

void CBaseGlobals::setIpadAllInScreen(bool on) { QMutexLocker l(&m_Lock); m_IpadAllInScreen = on; saveLocked(); }

void CBaseGlobals::setConsoleType(int type)
{
    QMutexLocker l(&m_Lock);
    if (type == m_ConsoleType)
        return;
    m_ConsoleType = type;
    saveLocked();
}

void CBaseGlobals::setAutoRotate(bool on) { QMutexLocker l(&m_Lock); m_IsCanAutoRotate = on; saveLocked(); }
void CBaseGlobals::setTheStatusBarStyle(long style, bool andIsSave) { QMutexLocker l(&m_Lock); m_StatusBarStyle = style; SAVE_IF(andIsSave); }

#undef SAVE_IF

// --- getters -------------------------------------------------------------

#define GET(expr) { QMutexLocker l(&m_Lock); return (expr); }

// GET supplies the whole function body. The returned copy is made while the lock is still held, so
// a caller never sees a half-changed string or list.
int CBaseGlobals::languageType() const GET(m_LanguageType)
bool CBaseGlobals::isPlayVoice() const GET(m_IsPlayVoice)

int CBaseGlobals::getVoiceNum()
{
    QMutexLocker l(&m_Lock);
    // Each call hands out a new number and is therefore not const. The numbers run from 1 to
    // 1000000 and then start at 1 again, so a number can come back after a full round.
    m_VoiceNum = m_VoiceNum < 1000000 ? m_VoiceNum + 1 : 1;
    // Saved on each call so that a restart goes on from the last number instead of handing it out
    // again.
    saveLocked();
    return m_VoiceNum;
}

int CBaseGlobals::getBackImageNum()
{
    QMutexLocker l(&m_Lock);
    m_BackImageNum = m_BackImageNum < 1000000 ? m_BackImageNum + 1 : 1;
    saveLocked();
    return m_BackImageNum;
}

QString CBaseGlobals::getUseVoiceName() const GET(m_UseVoiceName.isEmpty() ? QStringLiteral("tips.aif") : m_UseVoiceName)

QStringList CBaseGlobals::getAllUseTabbar()
{
    QMutexLocker l(&m_Lock);
    // The defaults are filled in memory only; no file is written until setTabbarNames() is called.
    if (m_TabBarItemNames.isEmpty())
        m_TabBarItemNames = defaultTabbarNames();
    return m_TabBarItemNames;
}

bool CBaseGlobals::getISFullScreen() const GET(m_IsFullScreen)
bool CBaseGlobals::getIsHelp() const GET(m_IsHelp != 0)
QString CBaseGlobals::getBackEffectIcon() const GET(m_EffectIcon.isEmpty() ? QString::fromLatin1(kDefaultEffectIcon) : m_EffectIcon)
QColor CBaseGlobals::getClockWordColor() const GET(m_ClockTextColor)
bool CBaseGlobals::getIsSliderToClose() const GET(m_IsSliderToClose)
QString CBaseGlobals::getReviewUrl() const GET(m_AppReviewUrl)
QString CBaseGlobals::getAppGetUrlHttp() const GET(m_AppGetUrlHttp)
QString CBaseGlobals::getAppGetUrlItmsApps() const GET(m_AppGetUrlItmsApps)
QString CBaseGlobals::getPassword() const GET(m_Password.isEmpty() ? QString() : m_Password)
int CBaseGlobals::getLockFailNum() const GET(m_LockFailNum)
qint64 CBaseGlobals::getLockWaitUntil() const GET(m_LockWaitUntil)
bool CBaseGlobals::getIsOpenForLockPlace(long place) const GET(m_LockPlaces.value(QString::number(place), false).toBool())
bool CBaseGlobals::getAutoRotate() const GET(m_IsCanAutoRotate)
bool CBaseGlobals::checkEffectIos7New() const GET(m_EffectSection == 0)
bool CBaseGlobals::checkEffectOld() const GET(m_EffectSection == 1)
bool CBaseGlobals::getIsUseGestureForEffect() const GET(m_IsUseGestureToEffect)
int CBaseGlobals::getEffectSection() const GET(m_EffectSection)
int CBaseGlobals::getEffectType() const GET(m_EffectType)
bool CBaseGlobals::getShowBackAnimation() const GET(m_IsShowBackAnimation)
bool CBaseGlobals::getIsFirstOpen() const GET(m_IsFirstOpen)
bool CBaseGlobals::getIsThisVersionNeedToScore() const { return false; }
bool CBaseGlobals::getIsUseAutoComplete() const GET(m_IsUseAutoComplete)
bool CBaseGlobals::getIsUseSignAutoComplete() const GET(m_IsUseSignAutoComplete)
bool CBaseGlobals::getIsUseKOKeyboard() const GET(m_IsUseKOKeyboard)
bool CBaseGlobals::getOpenFoldRefresh() const GET(m_OpenFoldRefresh)
bool CBaseGlobals::getIsNeedTopButton() const GET(m_IsNeedTopButton)
bool CBaseGlobals::getIsNeedRandomColor() const GET(m_IsNeedRandomColor)
int CBaseGlobals::getPointX() const GET(m_PointX)
int CBaseGlobals::getPointY() const GET(m_PointY)
int CBaseGlobals::getNewVersionUpdateData() const GET(m_NewVersionUpdateData)
int CBaseGlobals::getTextFont() const GET(m_TextFontSize)
QString CBaseGlobals::getTextFontName() const GET(m_TextFontName)
bool CBaseGlobals::getIsNeedShadow() const GET(m_IsNeedShadow)
QString CBaseGlobals::getUserEmail() const GET(m_UserEmail)
bool CBaseGlobals::getIsSearchIgoneCase() const GET(m_IsSearchIgoneCase)
int CBaseGlobals::getSearchMarchWordType() const GET(m_SearchMarchWordType)
QString CBaseGlobals::getWebUrlUseLanguage() const GET(m_LanguageType == 1 ? m_CnUrl : m_EnUrl)
QString CBaseGlobals::getSaveNotifyTitle() const { return {}; }
QString CBaseGlobals::getSaveNotifyValue() const { return {}; }
QString CBaseGlobals::getSaveNotifyUrl() const { return {}; }
int CBaseGlobals::getLinkType() const GET(m_LinkType)

QString CBaseGlobals::getMainUrl() const
{
    QMutexLocker l(&m_Lock);
    // Only type 1 gets the Chinese page; every other type, 0 included, gets the English one.
    const QString page = m_LanguageType == 1 ? QStringLiteral("http://%1/indexcn.html")
                                             : QStringLiteral("http://%1/indexen.html");
    return page.arg(m_MainUrl);
}

QString CBaseGlobals::getGZHUrl() const GET(m_GZHUrl)
bool CBaseGlobals::getIpadAllInScreen() const GET(m_IpadAllInScreen)
int CBaseGlobals::getIsUseWebApp() const GET(m_IsUseWebApp)

QString CBaseGlobals::getThemeServerUrl() const GET(m_ThemeServerUrl)

QStringList CBaseGlobals::getControlHosts() const
{
    // The built-in hosts are returned without being put in m_ControlHosts. The record thus holds
    // only a list that was really set, and a changed built-in list reaches users who never set
    // one.
    QMutexLocker l(&m_Lock);
    if (!m_ControlHosts.isEmpty())
        return m_ControlHosts;
    QStringList hosts;
    for (const char* host : kControlHosts)
        hosts << QString::fromLatin1(host);
    return hosts;
}

bool CBaseGlobals::isConsoleTypeCommand() const GET(m_ConsoleType == 1)
bool CBaseGlobals::isConsoleTypeCommandExec() const GET(m_ConsoleType == 3)
bool CBaseGlobals::isConsoleTypeClear() const GET(m_ConsoleType == 2)
int CBaseGlobals::getConsoleType() const GET(m_ConsoleType)
long CBaseGlobals::getStatusBarStyle() const GET(static_cast<long>(m_StatusBarStyle))
bool CBaseGlobals::getIsAutoRotateToLeftRight() const { return !platform::Device::isPortrait(); }
// Follows the current orientation of the device, not the setting that getAutoRotate() returns.
bool CBaseGlobals::getIsAutoRotateToUpDown() const { return platform::Device::isPortrait(); }

#undef GET

QRect CBaseGlobals::getFullScreen() const
{
    return QRect(QPoint(0, 0), platform::Device::screenSize());
}

QRect CBaseGlobals::getScreenFrame() const { return getFullScreen(); }

// The upright frame whatever the present orientation: a 1920 x 1080 screen gives 1080 x 1920.
// getHenScreenFrame() gives the sideways one.
QRect CBaseGlobals::getShuScreenFrame() const
{
    const QSize s = platform::Device::screenSize();
    return QRect(0, 0, qMin(s.width(), s.height()), qMax(s.width(), s.height()));
}

QRect CBaseGlobals::getHenScreenFrame() const
{
    const QSize s = platform::Device::screenSize();
    return QRect(0, 0, qMax(s.width(), s.height()), qMin(s.width(), s.height()));
}

QRect CBaseGlobals::getIOs7FullScreen() const
{
    // Only the top edge moves, so the height shrinks with it: a screen 1000 high with a safe area
    // of 40 gives y = 40 and height 960.
    return getFullScreen().adjusted(0, int(CHardWare::safeAreaTop()), 0, 0);
}

// --- version check -------------------------------------------------------

void CBaseGlobals::checkTheSaveVersion()
{
    QMutexLocker l(&m_Lock);
    // Only the first decimal counts: 2.3 gives 23, and so does 2.31, which is then no new version.
    // load() has to come first, as this compares with the stored number and a difference rewrites
    // the whole record.
    const int v = truncatedTimes(bundleVersionNumber(), 10);
    if (v == m_SaveVersion)
        return;
    // The flags are raised when no version was stored yet, or when the number divides by 3: 24
    // (version 2.4) raises them, 23 and 25 do not. Otherwise they keep their values.
    if (m_SaveVersion == 0 || v % 3 == 0) {
        m_IsThisVersionNeedToScore = true;
        m_IsThisVersionNeedToShare = true;
    }
    m_SaveVersion = v;
    saveLocked();
}

// --- persistence ---------------------------------------------------------

QVariantMap CBaseGlobals::toPropertyList() const
{
    // saveLocked() calls this with m_Lock already held, so this is a second lock on the same
    // thread.
    QMutexLocker l(&m_Lock);
    QVariantMap d;
    // Null strings are left out and empty ones kept. A missing key makes load() keep the default,
    // while an empty string replaces it.
    auto putString = [&d](const char* key, const QString& v) {
        if (!v.isNull())
            d.insert(QString::fromLatin1(key), v);
    };
    // Written only after a choice; otherwise the first save of any other setting would freeze the
    // system language of that day.
    if (m_LanguageChosen)
        d.insert("LanguageType", m_LanguageType);
    d.insert("textFont", m_TextFontSize);
    putString("textFontName", m_TextFontName.isNull() ? QStringLiteral("") : m_TextFontName);
    d.insert("isShadow", m_IsNeedShadow);
    d.insert("isPlayVoice", m_IsPlayVoice);
    d.insert("FullScreen", m_IsFullScreen);
    d.insert("voiceNum", m_VoiceNum);
    d.insert("backImageNum", m_BackImageNum);
    d.insert("isHelp", m_IsHelp != 0 ? 1 : 0);
    d.insert("isUseGestureToEffect", m_IsUseGestureToEffect);
    d.insert("effectSection", m_EffectSection);
    d.insert("effectType", m_EffectType);
    d.insert("backAnimation", m_IsShowBackAnimation);
    d.insert("showInterfaceImgInEffect", m_IsShowInterfaceImgInEffect);
    d.insert("openNum", m_OpenNum);
    d.insert("showNewNum", m_ShowNewNumber);
    d.insert("isCanAutoRotate", m_IsCanAutoRotate);
    d.insert("isFirstOpen", m_IsFirstOpen);
    d.insert("isSliderToClose", m_IsSliderToClose);
    d.insert("pointx", m_PointX);
    d.insert("pointy", m_PointY);
    d.insert("saveVersion", m_SaveVersion);
    d.insert("isThisVersionNeed", m_IsThisVersionNeedToScore);
    d.insert("isThisVersionNeedSh", m_IsThisVersionNeedToShare);
    d.insert("newVersionUpdate", m_NewVersionUpdateData);
    d.insert("clockTextColor", CColorValues::getRGBFromUIColor(m_ClockTextColor));
    d.insert("searchIgoneCase", m_IsSearchIgoneCase);
    d.insert("searchMarchType", m_SearchMarchWordType);
    d.insert("autoComplete", m_IsUseAutoComplete);
    d.insert("signAutoComplete", m_IsUseSignAutoComplete);
    d.insert("useKOKeyboard", m_IsUseKOKeyboard);
    d.insert("openFoldRefresh", m_OpenFoldRefresh);
    d.insert("topButton", m_IsNeedTopButton);
    d.insert("randomColor", m_IsNeedRandomColor);
    d.insert("statusBarStyle", QVariant(static_cast<qlonglong>(m_StatusBarStyle)));
    d.insert("webMainCheckVersion", m_WebMainInterfaceCheckVersion);
    d.insert("SomeThingVersion", m_SomeThingVersion);
    d.insert("webUrlVersion", m_WebUrlVersion);
    d.insert("consoleType", m_ConsoleType);
    d.insert("IpadAllInScreen", m_IpadAllInScreen);
    putString("enurl", m_EnUrl);
    putString("cnurl", m_CnUrl);
    d.insert("LockPlace", m_LockPlaces);
    d.insert("lockFailNum", m_LockFailNum);
    d.insert("lockWaitUntil", QVariant(static_cast<qlonglong>(m_LockWaitUntil)));
    putString("ReviewUrl", m_AppReviewUrl);
    putString("appGetUrlHttp", m_AppGetUrlHttp);
    putString("appGetUrlItmsApps", m_AppGetUrlItmsApps);
    putString("urlCheckVersion", m_UrlCheckVersion);
    putString("password", m_Password.isNull() ? QStringLiteral("") : m_Password);
    putString("effectIcon", m_EffectIcon);
    putString("useVoiceName", m_UseVoiceName);
    putString("userEmail", m_UserEmail);
    // An empty list or address is left out, so the next start keeps its default.
    if (!m_ControlHosts.isEmpty())
        d.insert("controlHosts", m_ControlHosts);
    if (!m_ThemeServerUrl.isEmpty())
        d.insert("themeServer", m_ThemeServerUrl);
    return d;
}

bool CBaseGlobals::save()
{
    QMutexLocker l(&m_Lock);
    return saveLocked();
}

// Asks by file path, because the write happens after save() or a setter has returned.
bool CBaseGlobals::lastSaveFailed() const
{
    return CPropertyFile::settingsWriteFailed(CPropertyFile::documentsFile(QString::fromLatin1(kGlobalFile)));
}

// The caller holds m_Lock. Null texts are made empty first, so that "password" and "textFontName"
// are present in the record.
bool CBaseGlobals::saveLocked()
{
    if (m_Password.isNull())
        m_Password = QStringLiteral("");
    if (m_TextFontName.isNull())
        m_TextFontName = QStringLiteral("");
    // A failed write keeps the values in memory; the file is replaced
    // atomically, off this thread.
    return CPropertyFile::writeSettingsToFile(QVariant(toPropertyList()), QString::fromLatin1(kGlobalFile));
}

void CBaseGlobals::load()
{
    QMutexLocker l(&m_Lock);
    const QString path = CPropertyFile::documentsFile(QString::fromLatin1(kGlobalFile));
    // A write of this file may still be queued; reading before it is done would bring back the
    // older values.
    platform::FileWriteQueue::waitForFile(path);
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one. Such a link goes on to the reader
    // and is not taken for a first start.
    if (!info.exists() && !info.isSymLink())
        return;
    bool setAside = false;
    const QVariant root = CPropertyFile::readSettingsFromFullFile(path, QMetaType::QVariantMap, &setAside);
    if (!root.isValid()) {
        // Kept for the user to look at; the defaults take its place at once.
        if (setAside)
            saveLocked();
        return;
    }
    const QVariantMap d = root.toMap();

    auto has = [&d](const char* key) { return d.contains(QString::fromLatin1(key)); };
    auto val = [&d](const char* key) { return d.value(QString::fromLatin1(key)); };
    // A missing key leaves the field alone. A value that can't be converted becomes 0, while
    // readString below skips a value that is not a string.
    auto readInt = [&](const char* key, int& field) { if (has(key)) field = val(key).toInt(); };
    auto readBool = [&](const char* key, bool& field) { if (has(key)) field = val(key).toBool(); };
    auto readString = [&](const char* key, QString& field) {
        if (has(key) && val(key).typeId() == QMetaType::QString)
            field = val(key).toString();
    };

    if (has("LanguageType")) {
        m_LanguageChosen = true;
        applyLanguageLocked(val("LanguageType").toInt());
    }
    readInt("textFont", m_TextFontSize);
    // The font may have been removed or the record may come from another machine, so the name is
    // checked before use.
    if (has("textFontName")) {
        const QString name = val("textFontName").toString();
        m_TextFontName = fontExists(name) ? name : systemFontName();
    }
    readBool("isShadow", m_IsNeedShadow);
    readBool("isPlayVoice", m_IsPlayVoice);
    readBool("FullScreen", m_IsFullScreen);
    readInt("voiceNum", m_VoiceNum);
    readInt("backImageNum", m_BackImageNum);
    readString("useVoiceName", m_UseVoiceName);
    if (has("tabBarNames") && val("tabBarNames").typeId() == QMetaType::QVariantList)
        m_TabBarItemNames = val("tabBarNames").toStringList();
    if (has("isHelp"))
        m_IsHelp = val("isHelp").toInt() != 0 ? 1 : 0;
    readBool("showInterfaceImgInEffect", m_IsShowInterfaceImgInEffect);
    readInt("openNum", m_OpenNum);
    readBool("isThisVersionNeed", m_IsThisVersionNeedToScore);
    readBool("isThisVersionNeedSh", m_IsThisVersionNeedToShare);
    readInt("saveVersion", m_SaveVersion);
    readString("effectIcon", m_EffectIcon);
    readInt("showNewNum", m_ShowNewNumber);
    if (has("clockTextColor"))
        m_ClockTextColor = CColorValues::getUIColorFromRGB(val("clockTextColor").toList());
    // Replaces the whole map, so a place absent from the stored one counts as not open, even if
    // initLockPlace() had opened it.
    if (has("LockPlace") && val("LockPlace").typeId() == QMetaType::QVariantMap)
        m_LockPlaces = val("LockPlace").toMap();
    readInt("lockFailNum", m_LockFailNum);
    if (has("lockWaitUntil"))
        m_LockWaitUntil = val("lockWaitUntil").toLongLong();
    readBool("isUseGestureToEffect", m_IsUseGestureToEffect);
    readInt("effectSection", m_EffectSection);
    readInt("effectType", m_EffectType);
    readBool("backAnimation", m_IsShowBackAnimation);
    readBool("isCanAutoRotate", m_IsCanAutoRotate);
    readBool("isFirstOpen", m_IsFirstOpen);
    readBool("isSliderToClose", m_IsSliderToClose);
    readString("urlCheckVersion", m_UrlCheckVersion);
    readInt("webMainCheckVersion", m_WebMainInterfaceCheckVersion);
    readInt("pointx", m_PointX);
    readInt("pointy", m_PointY);
    readInt("newVersionUpdate", m_NewVersionUpdateData);
    readBool("searchIgoneCase", m_IsSearchIgoneCase);
    readBool("autoComplete", m_IsUseAutoComplete);
    readBool("signAutoComplete", m_IsUseSignAutoComplete);
    readBool("useKOKeyboard", m_IsUseKOKeyboard);
    readBool("openFoldRefresh", m_OpenFoldRefresh);
    readBool("topButton", m_IsNeedTopButton);
    readBool("randomColor", m_IsNeedRandomColor);
    readInt("searchMarchType", m_SearchMarchWordType);
    if (has("statusBarStyle"))
        m_StatusBarStyle = val("statusBarStyle").toLongLong();
    readString("userEmail", m_UserEmail);
    readInt("consoleType", m_ConsoleType);
    readBool("IpadAllInScreen", m_IpadAllInScreen);
    readString("themeServer", m_ThemeServerUrl);
    // Entries that are empty or not strings are dropped. If none is left, getControlHosts()
    // returns the built-in hosts.
    if (has("controlHosts") && val("controlHosts").typeId() == QMetaType::QVariantList) {
        m_ControlHosts.clear();
        for (const QVariant& host : val("controlHosts").toList())
            if (host.typeId() == QMetaType::QString && !host.toString().isEmpty())
                m_ControlHosts << host.toString();
    }

    if (has("SomeThingVersion") && val("SomeThingVersion").toInt() > m_SomeThingVersion)
        m_SomeThingVersion = val("SomeThingVersion").toInt();
    // Stored addresses count only when their version is higher than the one in the code. With 3 on
    // both sides the built-in ones stay, so raising the number in the code lets new addresses win
    // over an old record.
    if (has("webUrlVersion") && val("webUrlVersion").toInt() > m_WebUrlVersion) {
        m_WebUrlVersion = val("webUrlVersion").toInt();
        readString("cnurl", m_CnUrl);
        readString("enurl", m_EnUrl);
    }
    // Unlike the other fields, a missing key clears the password in memory.
    m_Password = has("password") ? val("password").toString() : QString();

    // Repair the transition settings.
    const unsigned family = static_cast<unsigned>(m_EffectSection);
    // As unsigned, a negative value turns into a very large one, so a single comparison catches
    // both ends of the range. Section 0 allows types 0 to 5, section 1 types 0 to 12. Examples:
    // section 7 with type 9 becomes 0 and 4, section 1 with type 13 becomes 1 and 5, section 0
    // with type -1 becomes 0 and 4.
    const unsigned type = static_cast<unsigned>(m_EffectType);
    if (family > 1) {
        m_EffectSection = 0;
        if (type > 5)
            m_EffectType = 4;
        // Saving is possible only now that all fields are read, since it writes the whole record;
        // an earlier save would put defaults over values not yet loaded.
        saveLocked();
    } else if (family == 1) {
        if (type >= 13) {
            m_EffectType = 5;
            saveLocked();
        }
    } else if (type > 5) {
        m_EffectType = 4;
        saveLocked();
    }
}

// Call it after load(), which may take a tab list from global.plist; the list read here then
// replaces it. If the file can't be read, the present list stays.
void CBaseGlobals::loadTarBarNames()
{
    QMutexLocker l(&m_Lock);
    const QVariant v = CPropertyFile::readSettingsFromFile(QString::fromLatin1(kTabbarFile), QMetaType::QVariantList);
    if (!v.isValid())
        return;
    const QStringList known = knownTabbarNames();
    QStringList names;
    for (const QVariant& item : v.toList()) {
        const QString name = item.toString();
        // Keeps the stored order but drops unknown names, repeats and items that are not strings:
        // "web", "abc", "web", "setImage" becomes "web", "setImage".
        if (item.typeId() == QMetaType::QString && known.contains(name) && !names.contains(name))
            names << name;
    }
    // A list that names no known tab falls back to the default order.
    if (!names.isEmpty())
        m_TabBarItemNames = names;
}
