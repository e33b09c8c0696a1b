/*
 * Gives the screens static helpers for pictures, widget geometry, text edits, files and audio
 * formats. The class keeps no state of its own here: colours, dates and device facts go straight
 * on to CColorValues, CDateText and CDeviceFacts, while language, rotation and screen frame are
 * read from CGlobals. Picture helpers measure through pointSize, in points rather than pixels, so
 * pixel density does not change caps or fitting. The navigation bar and search bar helpers change
 * the widgets they are given, and both edit menu helpers write through setEditMenuItems to one
 * shared controller.
 */
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CColorValues.h"
#include "foundation/engine/CDateText.h"
#include "foundation/engine/CDeviceFacts.h"
#include "platform/widgets/Keyboard.h"

#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/engine/CHardWare.h"
#include "platform/core/Bundle.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/widgets/ViewController.h"
#include "platform/widgets/Window.h"
#include "platform/core/Device.h"
#include "platform/widgets/MenuController.h"
#include "platform/core/PlatformPaths.h"
#include "platform/widgets/SearchBar.h"
#include "platform/widgets/ViewController.h"
#include "platform/widgets/Window.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QMutex>
#include <QPalette>
#include <QRect>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTimeZone>
#include <QWidget>
#include <QtMath>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Size in points: pixels divided by the picture's own ratio, so 300x150 pixels at ratio 2 give
// 150x75. A ratio of 0 or less counts as 1, which keeps the division valid.
QSizeF pointSize(const QImage& image)
{
    const qreal scale = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
    return QSizeF(image.width() / scale, image.height() / scale);
}

} // namespace

// ---- images ------------------------------------------------------------------

CFunction::ResizableImage CFunction::resizableImageWithPathNormal(const QString& name)
{
    const QImage image = getPubImage(name);
    const QSizeF s = pointSize(image);
    // Caps are in points and cut down to whole numbers: a picture 100 points wide gets 33 on the
    // left and 25 on the right.
    return {image, QMargins(int(s.width() / 3), 0, int(s.width() / 4), 0)};
}

CFunction::ResizableImage CFunction::resizableImageWithPathNormal2(const QString& name)
{
    const QImage image = getPubImage(name);
    const QSizeF s = pointSize(image);
    const int h = int(s.height() / 4);
    const int w = int(s.width() / 4);
    return {image, QMargins(w, h, w, h)};
}

namespace {

// Renders the view into a new picture of its size times scale. A null view or one without area
// gives a null picture, which callers have to expect.
QImage snapshot(QWidget* view, qreal scale, bool keepOpacity)
{
    if (!view || view->width() <= 0 || view->height() <= 0)
        return QImage();
    // A picture without alpha is chosen only when the view promises to paint all of its area;
    // otherwise unpainted parts would come out black instead of clear.
    const bool opaque = keepOpacity && (view->autoFillBackground() || view->testAttribute(Qt::WA_OpaquePaintEvent));
    QImage out(view->size() * scale, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return out;
    // Set before rendering, so that the painter works in the view's own coordinates and fills the
    // larger picture: a 200x100 view at scale 2 covers 400x200 pixels.
    out.setDevicePixelRatio(scale);
    // A new QImage holds uninitialised pixels, so it has to be filled before the view is drawn
    // over it.
    out.fill(opaque ? Qt::black : Qt::transparent);
    // DrawWindowBackground is left out, so a view that does not fill its background keeps the
    // clear pixels from the fill above.
    view->render(&out, QPoint(), QRegion(), QWidget::DrawChildren);
    return out;
}

} // namespace

QImage CFunction::getViewImage(QWidget* view)
{
    // Keeps alpha even for an opaque view, because keepOpacity is false.
    return snapshot(view, 1.0, false);
}

QImage CFunction::getViewImageGood(QWidget* view)
{
    return snapshot(view, platform::Device::screenScale(), true);
}

QImage CFunction::changeImageToScreenSize(const QImage& image)
{
    if (image.isNull())
        return image;
    const QSizeF screen = platform::Device::screenSize();
    const QSizeF is = pointSize(image);
    // A picture that fits on both sides is returned as it is.
    if (is.width() <= screen.width() && is.height() <= screen.height())
        return image;
    // The longer side takes the screen's length and the other follows in proportion: 2000x1000
    // points on a 1000x800 screen become 1000 by 1000 * 1000 / 2000 = 500.
    QSizeF out;
    if (is.width() > is.height())
        out = QSizeF(screen.width(), screen.width() * is.height() / is.width());
    else
        out = QSizeF(screen.height() * is.width() / is.height(), screen.height());
    return changeImage(image, out);
}

// ---- colours -------------------------------------------------------------

QVariantList CFunction::getRGBFromUIColor(const QColor& color) { return CColorValues::getRGBFromUIColor(color); }
QColor CFunction::getUIColorFromRGB(const QVariantList& rgb) { return CColorValues::getUIColorFromRGB(rgb); }
QString CFunction::getRGBStrFromUIColor(const QColor& color) { return CColorValues::getRGBStrFromUIColor(color); }
QColor CFunction::getUIColorFromRGBStr(const QString& text) { return CColorValues::getUIColorFromRGBStr(text); }
QColor CFunction::getBarColorFrom(int r, int g, int b) { return CColorValues::getBarColorFrom(r, g, b); }

// ---- dates, sizes, versions -------------------------------------------------

QString CFunction::getDateModle(const QDateTime& date, const QString& andFormat) { return CDateText::getDateModle(date, andFormat); }
QString CFunction::getDateTime(const QDateTime& date) { return CDateText::getDateTime(date); }
QString CFunction::getDateTime2(const QDateTime& date) { return CDateText::getDateTime2(date); }
QString CFunction::getDateTimeShort(const QDateTime& date) { return CDateText::getDateTimeShort(date); }

float CFunction::getTotalDiskSpaceInBytes() { return CDeviceFacts::getTotalDiskSpaceInBytes(); }
QString CFunction::getDiskSpaceStr(float bytes) { return CDeviceFacts::getDiskSpaceStr(bytes); }
QString CFunction::getSubVersion() { return CDeviceFacts::getSubVersion(); }
QString CFunction::getVersion() { return CDeviceFacts::getVersion(); }
int CFunction::getSaveReviewVersion() { return CDeviceFacts::getSaveReviewVersion(); }
bool CFunction::checkVersion(float version) { return CDeviceFacts::checkVersion(version); }

// ---- device and display names ----------------------------------------------

QString CFunction::changeNibName(const QString& name)
{
    return platform::Device::isPad() ? name + QStringLiteral("-iPad") : name;
}

QString CFunction::changeBackImage()
{
    if (platform::Device::isPad())
        return QStringLiteral("back-iPad.png");
    if (isIphone5())
        return QStringLiteral("back-ip5.png");
    return QStringLiteral("back.png");
}

bool CFunction::isIphone5()
{
    // Height and scale must both match exactly: 568 points at scale 2.0, which is 1136 pixels.
    return platform::Device::isPhone() && platform::Device::screenSize().height() == 568
        && platform::Device::screenScale() == 2.0;
}

QString CFunction::getHelpImageName(const QString& name)
{
    const QString device = platform::Device::isPad() ? QStringLiteral("ipad") : QStringLiteral("iphone");
    // Language type 1 selects "cn"; every other value falls back to "en".
    const QString language = CGlobals::getGlobals()->languageType() == 1 ? QStringLiteral("cn") : QStringLiteral("en");
    // One arg() call fills all three places together, so a "%1" inside the name is not replaced in
    // turn.
    return QStringLiteral("help/%1/%2/%3").arg(device, language, name);
}

bool CFunction::cameraIsOpen()
{
    // The desktop has no camera permission to deny.
    return true;
}

bool CFunction::shouldAutoRotateForIos7()
{
    return CGlobals::getGlobals()->getAutoRotate();
}

platform::Window* CFunction::getTheKeyWindow()
{
    return platform::Window::keyWindow();
}

platform::ViewController* CFunction::getPresentingViewController(platform::ViewController* controller)
{
    if (!controller)
        return nullptr;
    if (controller->parentViewController())
        return controller->parentViewController();
    return controller->presentingViewController();
}

bool CFunction::checkViewsSubView(QWidget* view, const QString& className)
{
    if (!view)
        return false;
    // Looks at direct children only, not deeper ones. The class name must match in full, with any
    // namespace, and a subclass does not count as its base.
    for (QObject* child : view->children()) {
        if (child->isWidgetType() && QString::fromLatin1(child->metaObject()->className()) == className)
            return true;
    }
    return false;
}

// The bar is moved to an absolute place but the content by a relative step, so each further call
// lowers the content's top again.
void CFunction::setNagivationBar(platform::NavigationBar* bar, QWidget* content)
{
    const int top = int(CHardWare::safeAreaTop());
    if (bar) {
        bar->setTranslucent(false);
        bar->move(bar->x(), top);
    }
    if (content) {
        content->setAutoFillBackground(false);
        QRect r = content->geometry();
        // setTop leaves the bottom edge where it is, so the content shrinks instead of sliding:
        // top 0 and height 600 with an inset of 20 become top 20 and height 580.
        r.setTop(r.top() + top);
        content->setGeometry(r);
    }
}

// Follows a changed top inset after a rotation. The content is shifted by the distance the bar
// moves, so a repeated call with the bar already in place leaves the content alone.
void CFunction::changeFrameWhenRotateNagivationBar(platform::NavigationBar* bar, QWidget* content)
{
    const int top = int(CHardWare::safeAreaTop());
    int d;
    if (bar) {
        // Must be taken before setGeometry overwrites the bar's y. A bar at 20 with a new inset of
        // 0 gives -20, and the content then grows upwards by 20.
        d = top - bar->y();
        bar->setGeometry(0, top, bar->width(), platform::NavigationBar::kHeight);
    } else {
        // Without a bar the content's own top is brought to the inset.
        d = content ? top - content->y() : 0;
    }
    // A difference of a single unit is ignored, so the content is not resized for it.
    if (content && std::abs(d) > 1) {
        QRect r = content->geometry();
        r.setTop(r.top() + d);
        content->setGeometry(r);
    }
}

bool CFunction::shouldAutorotate()
{
    return shouldAutoRotateForIos7();
}

int CFunction::supportedInterfaceOrientations()
{
    return 30;
}

void CFunction::deleteSearchBarBack(platform::SearchBar* bar, const QColor& textColor)
{
    if (!bar)
        return;
    bar->setAutoFillBackground(false);
    // This attribute tells Qt that the widget paints every pixel itself; while it is on, what lies
    // behind the bar would not be drawn first.
    bar->setAttribute(Qt::WA_OpaquePaintEvent, false);
    QPalette pal = bar->palette();
    // Both roles are cleared because Window colours the bar's background and Base that of text
    // entry fields.
    pal.setColor(QPalette::Window, Qt::transparent);
    pal.setColor(QPalette::Base, Qt::transparent);
    bar->setPalette(pal);
    bar->setTintColor(textColor);
    bar->setTextColor(textColor);
}

int CFunction::countKeyBoardHeight(const QVariantMap& userInfo)
{
    // A notice without the end frame yields an invalid QVariant, which cannot convert, and counts
    // as height 0.
    const QVariant end = userInfo.value(platform::Keyboard::kFrameEndKey);
    if (!end.canConvert<QRect>())
        return 0;
    // On an 800 high screen a keyboard whose top is at 500 gives 300; one moved off the bottom,
    // with y at 800 or more, gives 0.
    return qMax(0, CGlobals::getGlobals()->getScreenFrame().height() - end.toRect().y());
}

platform::ViewController* CFunction::getNeedUseViewController()
{
    platform::Window* window = platform::Window::keyWindow();
    return window ? window->topViewController() : nullptr;
}

// ---- text and input ----------------------------------------------------------

namespace {
// Builds the whole list in the given order and hands it over in one call. Titles are looked up at
// that moment, so a later change of language needs another call.
void setEditMenuItems(const QList<std::pair<const char*, QString>>& items)
{
    QList<platform::MenuItem> out;
    for (const auto& [key, action] : items)
        out.append({CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key)), action});
    platform::MenuController::sharedMenuController()->setMenuItems(out);
}
} // namespace

void CFunction::addShowTextMenuController(const QString& execute, const QString& saveSelector,
                                          const QString& searchSelector)
{
    setEditMenuItems({{"execute", execute}, {"save", saveSelector}, {"hilightall", searchSelector}});
}

void CFunction::addUITextViewMenuController(const QString& execute, const QString& saveSelector,
                                            const QString& searchSelector, const QString& shiftLeft,
                                            const QString& shiftRight, const QString& addCommand,
                                            const QString& delCommand)
{
    setEditMenuItems({{"execute", execute},
                      {"save", saveSelector},
                      {"hilightall", searchSelector},
                      {"shiftLeft", shiftLeft},
                      {"shiftRight", shiftRight},
                      {"addCommand", addCommand},
                      {"delCommand", delCommand}});
}

// Splits the text into lines, edits those the selection touches and moves the selection along with
// the text, so that it still covers the same content. Adding adjusts start and length while it
// goes; removing records the cut ranges and maps both ends afterwards.
std::optional<CFunction::LineEdit> CFunction::changeTextToSelectLineInText(const QString& text, int start, int length,
                                                                         int type, const QString& prefix,
                                                                         const QString& suffix)
{
    if (prefix.isEmpty())
        return std::nullopt;
    const int total = int(text.size());
    // Clamping start first and then length against what remains keeps start + length within the
    // text for any input, negative values included.
    int s = qBound(0, start, total);
    int n = qBound(0, length, total - s);
    // Touched lines are the newlines inside the selection plus one. Selecting "a\n" in "a\nb"
    // therefore touches both lines, and a bare cursor touches its own line.
    const int touched = n == 0 ? 1 : int(QStringView(text).mid(s, n).count(QLatin1Char('\n'))) + 1;
    // The newlines before the selection give the index of its first line.
    const int first = int(QStringView(text).left(s).count(QLatin1Char('\n')));
    QStringList lines = text.split(QLatin1Char('\n'));
    const int lineCount = int(lines.size());
    const int end = qMin(first + touched, lineCount);
    const int P = int(prefix.size());
    const int S = int(suffix.size());

    if (type == 1) {
        for (int i = first; i < end; ++i) {
            lines[i] = prefix + lines[i] + suffix;
            if (i == first) {
                // The first line's prefix lands before the selection, even when the selection
                // starts in mid-line, so it moves the start and not the length.
                s += P;
                n += S;
            } else {
                // On later lines the prefix lies inside the selection; the suffix counts too,
                // except on the text's last line. "ab\ncd" fully selected with "#" and ";" becomes
                // "#ab;\n#cd;", start 1 and length 5 + 1 + 1 = 7, which covers "ab;\n#cd".
                n += P + (i == lineCount - 1 ? 0 : S);
            }
        }
    } else if (type == 0) {
        // Removed ranges in the old text; positions inside one move to its start.
        QList<QPair<int, int>> removed;
        int lineStart = 0;
        for (int i = 0; i < end; ++i) {
            const QString orig = lines[i];
            if (i >= first) {
                QString line = orig;
                int cut = 0;
                if (line.startsWith(prefix)) {
                    removed.append({lineStart, lineStart + P});
                    line.remove(0, P);
                    cut = P;
                }
                if (S > 0 && orig.endsWith(suffix)) {
                    // The suffix may not reach into the prefix already cut. For the line "##" with
                    // prefix "##" and suffix "#", from becomes 2, equal to to, and nothing more is
                    // removed.
                    const int from = qMax(lineStart + int(orig.size()) - S, lineStart + cut);
                    const int to = lineStart + int(orig.size());
                    if (to > from) {
                        removed.append({from, to});
                        line.chop(to - from);
                    }
                }
                lines[i] = line;
            }
            // Uses the original length, plus one for the newline, since the recorded ranges refer
            // to the old text.
            lineStart += int(orig.size()) + 1;
        }
        // Moves an old position back by the part of each removed range that lies before it. With
        // range 0 to 4 removed, position 6 becomes 2, position 2 becomes 0, and a range further on
        // takes nothing off.
        auto map = [&](int p) {
            int out = p;
            for (const auto& [a, b] : removed)
                out -= qBound(0, qMin(b, p) - a, b - a);
            return out;
        };
        // The end is mapped while s still holds the old start. For "#ab\n#cd" with start 1 and
        // length 6, the end goes from 7 to 5 and the start to 0, so the length is 5.
        const int e = map(s + n);
        s = map(s);
        n = e - s;
    }
    // For types other than 0 and 1 the lines are joined again as they were, and only the clamping
    // of the selection shows.
    return LineEdit{lines.join(QLatin1Char('\n')), s, n};
}

QString CFunction::changeStringArrayToRegString(const QStringList& words)
{
    // Without this check the result would be "()", a pattern that matches the empty string at
    // every position.
    if (words.isEmpty())
        return QString();
    auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    QString out = QStringLiteral("(");
    for (int i = 0; i < words.size(); ++i) {
        const QString& w = words.at(i);
        if (i > 0)
            out += QLatin1Char('|');
        // \b only holds next to a word character; other edges need "no word
        // character beside", so that "c++" matches as a whole word too.
        const bool wordStart = !w.isEmpty() && isWordChar(w.front());
        // Each edge is judged on its own: "c++" starts with a word character but ends without one
        // and becomes \bc\+\+(?!\w).
        const bool wordEnd = !w.isEmpty() && isWordChar(w.back());
        out += wordStart ? QStringLiteral("\\b") : QStringLiteral("(?<!\\w)");
        // Escaping makes characters such as "+" or "." stand for themselves.
        out += QRegularExpression::escape(w);
        out += wordEnd ? QStringLiteral("\\b") : QStringLiteral("(?!\\w)");
    }
    out += QLatin1Char(')');
    return out;
}

bool CFunction::validateEmail(const QString& text)
{
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}")));
    return re.match(text).hasMatch();
}

QString CFunction::changePathToAppendPaht(const QString& path)
{
    // Quoted as a Python string literal, so that no path can end the
    // statement early.
    QString quoted;
    quoted.reserve(path.size());
    // A single pass over the source characters, so the backslashes added by quoting are not
    // doubled themselves: a'b becomes a\'b.
    for (QChar c : path) {
        switch (c.unicode()) {
        case '\\': quoted += QStringLiteral("\\\\"); break;
        case '\'': quoted += QStringLiteral("\\'"); break;
        case '\n': quoted += QStringLiteral("\\n"); break;
        case '\r': quoted += QStringLiteral("\\r"); break;
        case '\0': quoted += QStringLiteral("\\x00"); break;
        default: quoted += c;
        }
    }
    return QStringLiteral("sys.path.append('%1')").arg(quoted);
}

QString CFunction::changeUrlStr(const QString& address)
{
    if (address.startsWith(QLatin1String("http://")) || address.startsWith(QLatin1String("https://")))
        return address;
    return QStringLiteral("http://") + address;
}

// ---- files and URLs ----------------------------------------------------------

std::optional<QStringList> CFunction::getOnePathFiles(const QString& folder, const QString& andSuffix)
{
    // A folder that cannot be opened gives no value, which callers can tell apart from an empty
    // list.
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return std::nullopt;
    QStringList names;
    while (dirent* e = ::readdir(dir)) {
        if (::strcmp(e->d_name, ".") == 0 || ::strcmp(e->d_name, "..") == 0)
            continue;
        const QString name = QFile::decodeName(e->d_name);
        // Subfolders and hidden entries count as well, an empty suffix accepts every name, and the
        // order is whatever readdir delivers.
        if (name.endsWith(andSuffix))
            names.append(name);
    }
    ::closedir(dir);
    return names;
}

void CFunction::removeFileOrDirectory(const QString& path)
{
    const QFileInfo info(path);
    // Links are handled first because isDir() follows them: a link to a folder would otherwise
    // have its target's contents deleted. This also removes a link whose target is gone.
    if (info.isSymLink() || info.isFile()) {
        QFile::remove(path);
        return;
    }
    if (info.isDir())
        QDir(path).removeRecursively();
    else if (info.exists())
        QFile::remove(path);
}

bool CFunction::checkOneFullPathWriteAble(const QString& folder)
{
    // The app's own resources are read-only by their place: no probe there.
    if (isAppResource(folder))
        return false;
    // A fresh name opened with O_EXCL: an existing file is never opened,
    // so it can never be overwritten or removed.
    const QByteArray content("testwrite");
    // Only a name that already exists leads to another try; any other failure to open answers
    // false at once.
    for (int attempt = 0; attempt < 8; ++attempt) {
        // The name joins the time in seconds, the process id and eight hex digits, so that two
        // probes hardly ever meet: 12345 ms start it with "12.345000".
        const QString name = QString::asprintf("%f", QDateTime::currentMSecsSinceEpoch() / 1000.0)
            + QStringLiteral("-%1-%2.py").arg(::getpid()).arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + name);
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        const ssize_t written = ::write(fd, content.constData(), size_t(content.size()));
        // close() stands first so that it runs even after a short write. Its result counts too,
        // since some file systems report a failed write only then.
        const bool ok = ::close(fd) == 0 && written == content.size();
        ::unlink(path.constData());
        return ok;
    }
    return false;
}

bool CFunction::appOpenTheUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

// ---- audio format --------------------------------------------------------------

void CFunction::initAudioStreamBasicDescription(double sampleRate, quint32 andFormatId, quint32 andChannelsPerFrame,
                                                quint32 andBitsPerChannel,
                                                platform::AudioStreamDescription* andDescription)
{
    if (!andDescription)
        return;
    using D = platform::AudioStreamDescription;
    D& d = *andDescription;
    // Resetting first means no field of an earlier use survives, and for formats other than linear
    // PCM the layout fields keep their defaults.
    d = D{};
    d.sampleRate = sampleRate;
    d.formatId = andFormatId;
    d.channelsPerFrame = andChannelsPerFrame;
    if (andFormatId == D::kLinearPCM) {
        d.bitsPerChannel = andBitsPerChannel;
        d.framesPerPacket = 1;
        // Whole bytes per sample times channels: 2 channels of 16 bits give 2 * 2 = 4 bytes. With
        // one frame per packet, the packet has the same size.
        d.bytesPerFrame = andChannelsPerFrame * (andBitsPerChannel / 8);
        d.bytesPerPacket = d.bytesPerFrame;
        d.formatFlags = D::kFlagIsSignedInteger | D::kFlagIsPacked;
    }
    // Compressed formats are completed by the encoder that writes them.
}
