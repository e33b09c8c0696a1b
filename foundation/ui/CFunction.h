#pragma once
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QMargins>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include "platform/core/AudioStreamDescription.h"

namespace platform {
class ViewController;
}

#include <array>
#include <optional>

class QWidget;
namespace platform {
class NavigationBar;
class SearchBar;
class ViewController;
class Window;
}

// Class-method utilities shared by every subsystem: the folder model (bundle
// resources, the home folder's Documents, Documents-first lookups, display
// names of the file manager's roots) and small services (images, colours,
// dates, sizes, versions, device names, text edits, files, URLs).
//
// Path rule: a path is joined with "/" and resolved with realpath(); a path
// that does not exist (yet) comes back as joined.
class CFunction {
public:
    // ---- folder model -------------------------------------------------
    // The joined path resolved by realpath(), or the joined path itself.
    static QString resolvedPath(const QString& joined);

    // Bundle folders (never created; the name is appended when non-empty).
    static QString getScriptLibPath();
    static QString getScriptOtherLibPath();
    static QString getSysBookFullPath(const QString& name = QString());
    static QString getSysTutorialFullPath(const QString& name = QString());
    static QString getSysSetFullPath(const QString& name = QString());
    static QString getSysArticleFullPath(const QString& name = QString());
    static QString getPabSysSetFullPath(const QString& name = QString());

    // Documents/R when it exists, else R in the bundle; resolved.
    static QString getSubFullPath(const QString& relativePath);
    static QString getImageFullPath(const QString& name = QString());
    // A null name gives the folder with a trailing "/".
    static QString getImageAndChmFilePath(const QString& name = QString());
    static QString getSoundFullPath(const QString& name = QString());
    static QString getTextFullPath(const QString& name = QString());
    static QString getAllAppFullPath(const QString& name = QString());
    // Documents/PathResources/images/name, else getSubFullPath of
    // PubPathResources/images/name.
    static QString getPubImageFullPath(const QString& name);

    // Folders under the home folder (the name is appended when not null;
    // the folders marked "created" are made with their parents).
    static QString getDocumentsFullPath(const QString& name);
    static QString getSaveColorFullPath(const QString& name = QString());                    // created
    static QString getSaveGroupPath(const QString& group, const QString& andFileName = QString()); // created
    static QString getSaveOtherFilesPath(const QString& name = QString());                   // created
    static QString getSaveOtherFilePathForCopy();
    static QString getSaveTextOutPath(const QString& name = QString());                      // created
    static QString getSaveImagePath(const QString& name = QString());                        // created
    static QString getSaveUsedBackImagePath(const QString& name = QString());                // created
    static QString getSaveSoundPath(const QString& name = QString());                        // created
    static QString getDocumentsSaveInBox(const QString& name = QString());                   // created
    // There is no iCloud on this platform: always null.
    static QString getIcloundPath();

    // Display names of the file manager's roots, in the current language.
    static QString getFullPathName(const QString& path);
    static void clearFullPathName();
    // The path with its root replaced by the root's display name; null
    // outside every root.
    static QString changeBaseRealPathToName(const QString& path);
    // [folder holding the root (QString), [root name, sub-folder names...]
    // (QStringList)] for a breadcrumb bar.
    static QVariantList getTheBasePathAndNames(const QString& path);

    // ---- images (a null QImage is nil) ----------------------------------
    static QImage changeImage(const QImage& image, const QSizeF& toSize);
    static QImage changeImage(const QImage& image, const QImage& backImage, const QSizeF& rateInSize, qreal rate);
    static QImage changeImageToSizeImage(const QImage& image, const QSizeF& andSize, qreal andAlpha = 1.0);
    static QImage changeImageToRateSizeImage(const QImage& image, const QSizeF& andSize);
    static QImage changeImageToSizeImageDirect(const QImage& image, const QSizeF& andSize, qreal andAlpha = 1.0);
    static QImage getTheFrameImageDirect(const QImage& image, const QRectF& andSize, qreal andAlpha);
    static QImage getTheFrameImageDirectWithScale(const QImage& image, const QRectF& andSize, qreal andAlpha);
    // Nine-patch composition; pieces are numbered row by row from the
    // top-left (index 0 = piece 1).
    static QImage createPubImageWithNinePic(const std::array<QImage, 9>& pieces, const QSizeF& andSize, qreal andAlpha);
    // The same from the shared pictures "<folder>/1.png" to "<folder>/9.png";
    // null when one is missing.
    static QImage createPubImageWithNinePic(const QString& folder, const QSizeF& andSize, qreal andAlpha);
    // A shared picture (getPubImageFullPath, else its "@2x" file at scale 2);
    // null when there is none.
    static QImage getPubImage(const QString& name);
    // A picture with the edges that keep their size when it is stretched.
    struct ResizableImage {
        QImage image;
        QMargins capInsets;
    };
    // The shared picture with caps top 0, left a third of its width,
    // bottom 0, right a quarter of its width.
    static ResizableImage resizableImageWithPathNormal(const QString& name);
    // The shared picture with caps of a quarter of its height (top and
    // bottom) and of its width (left and right).
    static ResizableImage resizableImageWithPathNormal2(const QString& name);
    // A snapshot of the view at scale 1, and at the screen's scale.
    static QImage getViewImage(QWidget* view);
    static QImage getViewImageGood(QWidget* view);
    static QImage changeImageToScreenSize(const QImage& image);

    // ---- colours ----------------------------------------------------------
    static QVariantList getRGBFromUIColor(const QColor& color);
    static QColor getUIColorFromRGB(const QVariantList& rgb);
    static QString getRGBStrFromUIColor(const QColor& color);
    static QColor getUIColorFromRGBStr(const QString& text);
    static QColor getBarColorFrom(int r, int g, int b);

    // ---- dates, sizes, versions ------------------------------------------
    // Formats with a date pattern ("yyyy.MM.dd HH:mm:ss:SSS") in the current
    // locale and time zone.
    static QString getDateModle(const QDateTime& date, const QString& andFormat);
    static QString getDateTime(const QDateTime& date);
    static QString getDateTime2(const QDateTime& date);
    static QString getDateTimeShort(const QDateTime& date);
    // Free bytes of the file system holding the home folder; -1 on failure.
    static float getTotalDiskSpaceInBytes();
    static QString getDiskSpaceStr(float bytes);
    static QString getSubVersion();
    static QString getVersion();
    static int getSaveReviewVersion();
    static bool checkVersion(float version);

    // ---- device and display names ----------------------------------------
    static QString changeNibName(const QString& name);
    static QString changeBackImage();
    static bool isIphone5();
    // "help/<ipad|iphone>/<cn|en>/<name>".
    static QString getHelpImageName(const QString& name);
    static bool cameraIsOpen();
    // ---- rotation ----------------------------------------------------------
    // ---- windows and screens ------------------------------------------------
    // The key window; when none is key, the first window.
    static platform::Window* getTheKeyWindow();
    // The screen's parent when it has one, else the screen that presented it.
    static platform::ViewController* getPresentingViewController(platform::ViewController* controller);
    static bool checkViewsSubView(QWidget* view, const QString& andClassName);
    // Places the bar below the top safe-area inset and the content below it.
    static void setNagivationBar(platform::NavigationBar* bar, QWidget* andContentVeiw);
    static void changeFrameWhenRotateNagivationBar(platform::NavigationBar* bar, QWidget* andContentVeiw);

    static bool shouldAutoRotateForIos7();
    static bool shouldAutorotate();
    static int supportedInterfaceOrientations();

    // A search bar without its own background: clear, with the tint and the
    // field's text in the given colour (the skin's text colour).
    static void deleteSearchBarBack(platform::SearchBar* bar, const QColor& textColor);

    // ---- keyboard -------------------------------------------------------------
    // The screen height minus the y of the keyboard's end frame
    // (platform::Keyboard::kFrameEndKey of a keyboard notice), at least 0.
    static int countKeyBoardHeight(const QVariantMap& userInfo);

    // ---- screens -------------------------------------------------------------
    // The key window's root screen followed down its chain of presented
    // screens to the last one; null when the key window has no root.
    static platform::ViewController* getNeedUseViewController();

    // ---- text and input ---------------------------------------------------
    struct LineEdit {
        QString text;
        int start = 0;
        int length = 0;
    };
    // Adds (type 1) or removes (type 0) a prefix and suffix on every line the
    // selection (start, length) touches; other types rebuild the text
    // unchanged. Empty when the prefix is empty.
    static std::optional<LineEdit> changeTextToSelectLineInText(const QString& text, int start, int length, int type,
                                                                const QString& prefix, const QString& suffix = QString());
    // "(\bword\b|\bother\b)" matching any of the whole words literally; null
    // for an empty list.
    static QString changeStringArrayToRegString(const QStringList& words);
    static bool validateEmail(const QString& text);
    // The shared edit menu's extra items: "execute", "save", "hilightall"
    // (and "shiftLeft", "shiftRight", "addCommand", "delCommand") with the
    // given action names.
    static void addShowTextMenuController(const QString& execute, const QString& saveSelector,
                                          const QString& searchSelector);
    static void addUITextViewMenuController(const QString& execute, const QString& saveSelector,
                                            const QString& searchSelector, const QString& shiftLeft,
                                            const QString& shiftRight, const QString& addCommand,
                                            const QString& delCommand);
    // The Python statement appending the path to sys.path.
    static QString changePathToAppendPaht(const QString& path);
    static QString changeUrlStr(const QString& address);

    // ---- files and URLs ---------------------------------------------------
    // Names of the folder's entries ending with the suffix; null when the
    // folder cannot be listed.
    static std::optional<QStringList> getOnePathFiles(const QString& folder, const QString& andSuffix);
    static void removeFileOrDirectory(const QString& path);
    // Whether a new file can be written in the folder; existing files are
    // never touched.
    static bool checkOneFullPathWriteAble(const QString& folder);
    static bool appOpenTheUrl(const QUrl& url);

    // ---- audio format ----------------------------------------------------
    // Clears the description and sets rate, format and channels; linear PCM
    // also gets its packed signed-integer frame layout.
    static void initAudioStreamBasicDescription(double sampleRate, quint32 andFormatId, quint32 andChannelsPerFrame,
                                                quint32 andBitsPerChannel,
                                                platform::AudioStreamDescription* andDescription);
};
