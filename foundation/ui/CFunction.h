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

#include "foundation/engine/CAppImages.h"
#include "foundation/engine/CAppPaths.h"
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

// Class-method utilities shared by every subsystem: the folder model and
// the pictures of the engine (CAppPaths, CAppImages) and small services of
// the screens (images, colours, dates, sizes, versions, device names, text
// edits, files, URLs).
class CFunction : public CAppPaths, public CAppImages {
public:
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
    // never touched. Never in the app's own resources (nothing is tried there).
    static bool checkOneFullPathWriteAble(const QString& folder);
    static bool appOpenTheUrl(const QUrl& url);

    // ---- audio format ----------------------------------------------------
    // Clears the description and sets rate, format and channels; linear PCM
    // also gets its packed signed-integer frame layout.
    static void initAudioStreamBasicDescription(double sampleRate, quint32 andFormatId, quint32 andChannelsPerFrame,
                                                quint32 andBitsPerChannel,
                                                platform::AudioStreamDescription* andDescription);
};
