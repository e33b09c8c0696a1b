#pragma once
#include <QColor>
#include <QRecursiveMutex>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The persistent settings record. Every getter and setter may be called from
// any thread; a setter that saves rewrites the whole global.plist at once.
class CBaseGlobals {
public:
    CBaseGlobals();
    virtual ~CBaseGlobals() = default;

    void initLockPlace();
    void checkTheSaveVersion();

    void setLanguageType(int type, bool andIsSave);
    void setIsPlayVoice(bool on, bool andIsSave);
    void setUseVoice(const QString& name, bool andIsSave);
    // False when the order was to be saved and could not be; the write of
    // globaltabbars.plist runs off this thread and tells its outcome in
    // lastTabbarSaveFailed() (the order stays in memory either way).
    bool setTabbarNames(const QStringList& names, bool andIsSave);
    bool lastTabbarSaveFailed() const;
    void setIsNeedHelp(bool on, bool andIsSave);
    void setBackEffectIcon(const QString& path, bool andIsSave);
    bool addOpenNum(bool save);
    void changeOpenNumNoNoteRate();
    void setClockWordColor(const QColor& color, bool andIsSave);
    // Stores the salted hash of a non-empty pattern key; an empty or null
    // text is stored unchanged (no lock).
    void setPassword(const QString& text, bool andIsSave);
    // Stores an already hashed form (a legacy hash replaced after an unlock).
    void setPasswordHash(const QString& stored, bool andIsSave);
    // Wrong lock patterns in a row, and until when (ms since 1970, 0 for
    // none) the lock takes no pattern.
    void setLockFails(int failNum, qint64 waitUntilMs, bool andIsSave);
    void setPasswordPost(long place, bool andIsOpen, bool andIsSave);
    void setIsUseGestureForEffect(bool on, bool andIsSave);
    void setEffectType(int type, int section);
    void setShowBackAnimation(bool on, bool andIsSave);
    void setIsFirstOpen(bool on);
    void setIsThisVersionNeedToScore(bool on, bool andIsSave);
    void setIsSliderToClose(bool on, bool andIsSave);
    void setPointX(int x, int pointY);
    void setNewVersionUpdateData(int version);
    void setIgoneCase(bool on);
    void setSearchType(int type);
    void setIsUseAutoComplete(bool on);
    void setIsUseSignAutoComplete(bool on);
    void setIsUseKOKeyboard(bool on);
    void setOpenFoldRefresh(bool on);
    void setIsNeedTopButton(bool on);
    void setIsNeedRandomColor(bool on);
    void setTextFontName(const QString& name, int fontSize, bool isSave);
    void setIsNeedShadow(bool on, bool andIsSave);
    void setUserEmail(const QString& email);
    void setIsUseWebApp(int value);
    void setMainUrl(const QString& host);
    void setGZHUrl(const QString& url);
    // The product-server hosts the control values are fetched from, in the
    // order they are tried; an empty list puts back the built-in hosts.
    void setControlHosts(const QStringList& hosts, bool andIsSave);
    // The base address of the theme server ("http://host:port/path/"); empty
    // when there is none (the default).
    void setThemeServerUrl(const QString& url, bool andIsSave);
    void setIpadAllInScreen(bool on);
    void setConsoleType(int type);
    void setAutoRotate(bool on);
    void setTheStatusBarStyle(long style, bool andIsSave);

    int languageType() const;
    bool isPlayVoice() const;
    int getVoiceNum();
    int getBackImageNum();
    QString getUseVoiceName() const;
    QStringList getAllUseTabbar();
    bool getISFullScreen() const;
    bool getIsHelp() const;
    QString getBackEffectIcon() const;
    QColor getClockWordColor() const;
    bool getIsSliderToClose() const;
    QString getReviewUrl() const;
    QString getAppGetUrlHttp() const;
    QString getAppGetUrlItmsApps() const;
    QString getPassword() const;
    int getLockFailNum() const;
    qint64 getLockWaitUntil() const;
    bool getIsOpenForLockPlace(long place) const;
    bool getAutoRotate() const;
    bool checkEffectIos7New() const;
    bool checkEffectOld() const;
    bool getIsUseGestureForEffect() const;
    int getEffectSection() const;
    int getEffectType() const;
    bool getShowBackAnimation() const;
    bool getIsFirstOpen() const;
    bool getIsThisVersionNeedToScore() const;
    bool getIsUseAutoComplete() const;
    bool getIsUseSignAutoComplete() const;
    bool getIsUseKOKeyboard() const;
    bool getOpenFoldRefresh() const;
    bool getIsNeedTopButton() const;
    bool getIsNeedRandomColor() const;
    int getPointX() const;
    int getPointY() const;
    int getNewVersionUpdateData() const;
    int getTextFont() const;
    QString getTextFontName() const;
    bool getIsNeedShadow() const;
    QString getUserEmail() const;
    bool getIsSearchIgoneCase() const;
    int getSearchMarchWordType() const;
    QString getWebUrlUseLanguage() const;
    QString getSaveNotifyTitle() const;
    QString getSaveNotifyValue() const;
    QString getSaveNotifyUrl() const;
    int getLinkType() const;
    QString getMainUrl() const;
    QString getGZHUrl() const;
    bool getIpadAllInScreen() const;
    int getIsUseWebApp() const;
    QStringList getControlHosts() const;
    QString getThemeServerUrl() const;
    bool isConsoleTypeCommand() const;
    bool isConsoleTypeCommandExec() const;
    bool isConsoleTypeClear() const;
    int getConsoleType() const;
    long getStatusBarStyle() const;
    bool getIsAutoRotateToLeftRight() const;
    bool getIsAutoRotateToUpDown() const;

    QRect getShuScreenFrame() const;
    QRect getHenScreenFrame() const;
    QRect getFullScreen() const;
    QRect getScreenFrame() const;
    QRect getIOs7FullScreen() const;

    // Writes global.plist off this thread; false when it could not be
    // asked. Once the writes asked have run, lastSaveFailed() tells whether
    // the last failed (the values stay in memory).
    bool save();
    bool lastSaveFailed() const;
    void load();
    void loadTarBarNames();

    // The bundle version read as a number (9.5), and the derived numbers the
    // version check and the rating counter use.
    static double bundleVersionNumber();
    // The lowercase hexadecimal MD5 of a text (the legacy lock form).
    static QString encodePassword(const QString& text);
    static QStringList defaultTabbarNames();
    static QStringList knownTabbarNames();

    // The record as written to global.plist (for tests and diagnostics).
    QVariantMap toPropertyList() const;

private:
    bool saveLocked();
    void applyLanguageLocked(int type);
    bool fontExists(const QString& name) const;
    // The code font by default: the system's fixed-pitch font.
    static QString systemFontName();

    mutable QRecursiveMutex m_Lock;

    int m_LanguageType;
    // Set once the user picked a language (or a stored record holds one); until
    // then the language follows the system and the record leaves the key out.
    bool m_LanguageChosen = false;
    int m_TextFontSize;
    QString m_TextFontName;
    bool m_IsNeedShadow = false;
    bool m_IsPlayVoice = true;
    bool m_IsFullScreen = false;
    int m_VoiceNum = 0;
    int m_BackImageNum = 0;
    int m_IsHelp = 1;
    bool m_IsUseGestureToEffect = true;
    int m_EffectSection = 0;
    int m_EffectType = 4;
    bool m_IsShowBackAnimation = false;
    bool m_IsShowInterfaceImgInEffect = true;
    int m_OpenNum = 0;
    int m_ShowNewNumber = 0;
    bool m_IsCanAutoRotate = true;
    bool m_IsFirstOpen = true;
    bool m_IsSliderToClose = true;
    int m_PointX = 0;
    int m_PointY = 150;
    int m_SaveVersion = 0;
    bool m_IsThisVersionNeedToScore = false;
    bool m_IsThisVersionNeedToShare = false;
    int m_NewVersionUpdateData = 0;
    QColor m_ClockTextColor;
    bool m_IsSearchIgoneCase = true;
    int m_SearchMarchWordType = 0;
    bool m_IsUseAutoComplete = true;
    bool m_IsUseSignAutoComplete = true;
    bool m_IsUseKOKeyboard = true;
    bool m_OpenFoldRefresh = false;
    bool m_IsNeedTopButton = true;
    bool m_IsNeedRandomColor = true;
    qint64 m_StatusBarStyle = 0;
    int m_WebMainInterfaceCheckVersion = 2;
    int m_SomeThingVersion = 1;
    int m_WebUrlVersion = 1;
    int m_ConsoleType = 2;
    bool m_IpadAllInScreen = true;
    QString m_EnUrl;
    QString m_CnUrl;
    QVariantMap m_LockPlaces;
    int m_LockFailNum = 0;
    qint64 m_LockWaitUntil = 0;
    QString m_AppReviewUrl;
    QString m_AppGetUrlHttp;
    QString m_AppGetUrlItmsApps;
    QString m_UrlCheckVersion;
    QString m_Password;          // null = absent
    QString m_EffectIcon;
    QString m_UseVoiceName;      // null = absent
    QString m_UserEmail;
    QStringList m_ControlHosts;  // empty = the built-in hosts, not written
    QString m_ThemeServerUrl;    // empty = none, not written

    QStringList m_TabBarItemNames;
    int m_IsUseWebApp = 0;
    QString m_MainUrl;
    QString m_GZHUrl;
    int m_LinkType = 2;
};
