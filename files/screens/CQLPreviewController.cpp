/*
 * Shows one file of a folder at a time and lets the user move sideways through the rest. Creation
 * fills the file list, viewDidLoad shows the first item, and showItem makes each later change: the
 * extension gives a kind, makeViewer builds a widget for it or falls back to the information view,
 * and putViewer swaps it in. The viewers share no interface, so the page tells them apart by
 * dynamic_cast. Swipes arrive through an event filter on the application and arrow keys through
 * key commands; both end in showItem, whose index check stops them at either end of the list.
 */
#include "files/screens/CQLPreviewController.h"

#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "editor/text/CLineNumTextView.h"
#include "files/engine/CFileFunc.h"
#include "files/engine/CFileOperation.h"
#include "files/screens/COpenFile.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/KeepsTouches.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/core/PdfPages.h"
#include "platform/media/Multimedia.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>

#include <climits>
#include <cmath>
#include <memory>

namespace {

QString previewText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QLatin1String(key));
}

// Text beyond this is not shown (the colouring of a huge file would stall
// the screen).
constexpr qint64 kPreviewTextLimit = 1 << 20;
// A drag this far sideways, mostly sideways, is a swipe.
constexpr int kSwipeDistance = 60;

// A picture fitted into the view, centred, never enlarged.
class PreviewPictureView : public QWidget {
public:
    explicit PreviewPictureView(QImage image) : m_Image(std::move(image)) {}
    const QImage& image() const { return m_Image; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QSizeF size = m_Image.size();
        // Scales only a picture that is too large in some direction: 800x400 in a 400x400 view is
        // drawn 400x200, starting at y = 100. A smaller one keeps its size.
        if (size.width() > width() || size.height() > height())
            size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
        const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
        p.drawImage(target, m_Image);
    }

private:
    QImage m_Image;
};

// The pages of a PDF one below the other across the view's width; a page is
// drawn when it comes into sight, and kept while the width stays.
class PreviewPdfPages : public QWidget {
public:
    explicit PreviewPdfPages(std::unique_ptr<platform::PdfPages> document) : m_Document(std::move(document))
    {
        // The sizes are read once, so the layout and the scroll height are known before a single
        // page is drawn.
        for (int i = 0; i < m_Document->pageCount(); ++i)
            m_PageSizes.append(m_Document->pageSize(i));
    }
    int pageCount() const { return int(m_PageSizes.size()); }
    // The page as drawn at the current width (drawn now when not yet).
    QImage pageImage(int index)
    {
        if (index < 0 || index >= pageCount())
            return {};
        const int w = pageWidth();
        // The images fit one width only, so a new width drops them all. The starting value -1
        // can't match, as pageWidth() is at least 1.
        if (w != m_CacheWidth) {
            m_Cache.clear();
            m_CacheWidth = w;
        }
        auto it = m_Cache.find(index);
        if (it != m_Cache.end())
            return *it;
        // Chooses the resolution that makes the page exactly w wide in device pixels: a page 612
        // points wide shown 612 wide needs 72 dpi, or 144 dpi on a screen with ratio 2. The max()
        // keeps a page without width from dividing by zero.
        const double dpi = 72.0 * w * devicePixelRatioF() / std::max(1.0, m_PageSizes[index].width());
        QImage image = m_Document->render(index, dpi);
        if (!image.isNull())
            image.setDevicePixelRatio(devicePixelRatioF());
        // A page that could not be drawn is kept as a null image too, so it is not tried again on
        // every repaint at this width.
        m_Cache.insert(index, image);
        return image;
    }
    // Lays the pages out for a width; returns the height they take.
    int layoutForWidth(int width)
    {
        // The stored width is what pageWidth() and pageHeight() work from, so it must be set
        // before the heights are added up. For a width of 316 a page is 300 wide; two pages of
        // 600x800 become 400 high each, and the result is 8 + 408 + 408 = 824.
        m_Width = width;
        int y = kGap;
        for (const QSizeF& s : m_PageSizes)
            y += pageHeight(s) + kGap;
        return y;
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        const QRect visible = event->rect();
        // Walks the same positions as layoutForWidth; a change to the gap or the heights in one
        // must be made in the other, or the last pages fall outside the widget.
        int y = kGap;
        for (int i = 0; i < pageCount(); ++i) {
            const int h = pageHeight(m_PageSizes[i]);
            const QRect r(kGap, y, pageWidth(), h);
            // Pages outside the area to repaint only move y on. This is what keeps a long document
            // from being drawn whole.
            if (r.intersects(visible)) {
                // The white stays as the page's paper when its image is null.
                p.fillRect(r, Qt::white);
                p.drawImage(r, pageImage(i));
            }
            y += h + kGap;
        }
    }

private:
    static constexpr int kGap = 8;
    int pageWidth() const { return std::max(1, m_Width - 2 * kGap); }
    int pageHeight(const QSizeF& s) const
    {
        return int(std::lround(pageWidth() * s.height() / std::max(1.0, s.width())));
    }

    std::unique_ptr<platform::PdfPages> m_Document;
    QList<QSizeF> m_PageSizes;
    QHash<int, QImage> m_Cache;
    int m_CacheWidth = -1;
    int m_Width = 300;
};

class PreviewPdfView : public QScrollArea {
public:
    explicit PreviewPdfView(std::unique_ptr<platform::PdfPages> document)
    {
        m_Pages = new PreviewPdfPages(std::move(document));
        // The scroll area owns the pages from here on, so m_Pages needs no delete.
        setWidget(m_Pages);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setObjectName(QStringLiteral("previewPdf"));
    }
    PreviewPdfPages* pages() const { return m_Pages; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QScrollArea::resizeEvent(event);
        const int w = viewport()->width();
        // The scroll area does not resize its widget by itself by default, so the pages get their
        // size here, on each change of the viewport, with the height worked out for the new width.
        m_Pages->resize(w, m_Pages->layoutForWidth(w));
    }

private:
    PreviewPdfPages* m_Pages = nullptr;
};

// A sound or a film: the picture (films), a play/pause button and the
// position slider. The player is Qt Multimedia's, from the multimedia
// module; without it the view has no player.
class PreviewMediaView : public QWidget {
public:
    using Change = platform::Multimedia::PlayerChange;
    // QMediaPlayer's values that the view reads.
    enum { StoppedState = 0, PlayingState = 1, LoadedMedia = 2, InvalidMedia = 7 };

    PreviewMediaView(const QString& path, bool video)
    {
        QWidget* picture = nullptr;
        // The callback can run before player() returns, while m_Player is still null and the
        // controls below do not exist; changed() ignores such calls.
        m_Player = platform::Multimedia::player(path, this, video ? &picture : nullptr,
                                                [this](Change change, qint64 value) { changed(change, value); });
        auto* layout = new QVBoxLayout(this);
        if (picture) {
            picture->setParent(this);
            picture->setStyleSheet(QStringLiteral("background: black;"));
            picture->setAttribute(Qt::WA_StyledBackground);
            layout->addWidget(picture, 1);
        } else if (!video) {
            auto* name = new platform::Label(this);
            name->setText(QFileInfo(path).fileName());
            name->setAlignment(Qt::AlignCenter);
            CSkinManager::changeNormalLabelText(name);
            layout->addStretch(1);
            layout->addWidget(name);
        }
        m_Video = video;
        auto* row = new QHBoxLayout;
        m_Play = new platform::Button(this);
        m_Play->setObjectName(QStringLiteral("previewPlay"));
        m_Play->setFixedSize(80, 40);
        m_Play->setBorder(1, CSkinManager::getSkinManager()->borderColor(), 5);
        m_Play->setTitleColor(CSkinManager::getSkinManager()->clickTextColor());
        m_Slider = new QSlider(Qt::Horizontal, this);
        row->addWidget(m_Play);
        row->addWidget(m_Slider, 1);
        layout->addLayout(row);
        if (!video)
            layout->addStretch(1);
        showPlayTitle();
        // The state is asked at the moment of the click, so the button follows the player even
        // when playback ended by itself.
        connect(m_Play, &QAbstractButton::clicked, this, [this] { call(isPlaying() ? "pause" : "play"); });
        // sliderMoved comes only from the user's drag, not from setValue, so the position updates
        // in changed() do not send the player back to where it already is.
        connect(m_Slider, &QSlider::sliderMoved, this, [this](int v) {
            if (m_Player)
                QMetaObject::invokeMethod(m_Player, "setPosition", Q_ARG(qint64, v));
        });
    }
    // Runs while the members still exist, because stopping can report a new state to changed().
    ~PreviewMediaView() override { call("stop"); }
    QObject* player() const { return m_Player; }
    // Whether the player cannot read the file (or there is none).
    bool failed() const
    {
        // The values are read as properties by name, as the player is known here only as a
        // QObject. A non-zero error or an invalid status counts as failed.
        return !m_Player || m_Player->property("error").toInt() != 0
            || m_Player->property("mediaStatus").toInt() == InvalidMedia;
    }
    // Called once the player finds the file unreadable.
    void onUnreadable(std::function<void()> unreadable) { m_Unreadable = std::move(unreadable); }

private:
    bool isPlaying() const { return m_Player && m_Player->property("playbackState").toInt() == PlayingState; }
    void call(const char* method)
    {
        if (m_Player)
            QMetaObject::invokeMethod(m_Player, method);
    }
    void changed(Change change, qint64 value)
    {
        // Not while the player is being made: failed() tells then.
        if (!m_Player || !m_Slider)
            return;
        // What value means depends on the change: a media status, a duration or a position, the
        // last two in milliseconds. For State it is not used; the title asks the player.
        switch (change) {
        case Change::State:
            showPlayTitle();
            break;
        case Change::Status:
            // The first picture shows once the film is read, still paused.
            if (m_Video && value == LoadedMedia && m_Player->property("playbackState").toInt() == StoppedState)
                call("pause");
            // An unreadable file may report both this status and an error, so the callback has to
            // bear being called twice.
            if (value == InvalidMedia && m_Unreadable)
                m_Unreadable();
            break;
        case Change::Duration:
            // The slider holds an int while the player counts in 64 bits; longer values are cut to
            // INT_MAX, about 24.8 days in milliseconds.
            m_Slider->setRange(0, int(std::min<qint64>(value, INT_MAX)));
            break;
        case Change::Position:
            // While the user holds the handle, playback must not pull it away.
            if (!m_Slider->isSliderDown())
                m_Slider->setValue(int(std::min<qint64>(value, INT_MAX)));
            break;
        case Change::Error:
            if (m_Unreadable)
                m_Unreadable();
            break;
        }
    }
    void showPlayTitle()
    {
        if (m_Play)
            m_Play->setTitle(isPlaying() ? previewText("pause") : previewText("play"));
    }

    QObject* m_Player = nullptr;
    // Kept for the status change, where only a film is paused to bring up its first picture.
    bool m_Video = false;
    platform::Button* m_Play = nullptr;
    QSlider* m_Slider = nullptr;
    std::function<void()> m_Unreadable;
};

// What is known of a file without showing it: its icon, name, size, date
// of change and place.
QWidget* makePreviewInfoView(const QString& path)
{
    // Made without a parent; putViewer gives it one.
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("previewInfo"));
    auto* layout = new QVBoxLayout(view);
    // One part of the free height goes above and two parts below (see the end), so with 300 to
    // spare the block starts 100 down.
    layout->addStretch(1);
    const QFileInfo info(path);
    auto* icon = new PreviewPictureView(COpenFile::getImageFromfileExtension(COpenFile::fileExtension(path), false));
    icon->setParent(view);
    icon->setFixedHeight(80);
    layout->addWidget(icon);
    // An empty result means there is no display name for the folder; the plain path is shown then.
    const QString place = CFunction::changeBaseRealPathToName(info.path());
    const QStringList lines = {
        info.fileName(),
        QStringLiteral("%1: %2").arg(previewText("fileSize"), COpenFile::getFileSize(quint64(info.size()))),
        QStringLiteral("%1: %2").arg(previewText("changeTime"), CFunction::getDateTimeShort(info.lastModified())),
        QStringLiteral("%1: %2").arg(previewText("fullPath"), place.isEmpty() ? info.path() : place),
    };
    for (const QString& line : lines) {
        auto* label = new platform::Label(view);
        label->setText(line);
        label->setAlignment(Qt::AlignCenter);
        label->setNumberOfLines(0);
        CSkinManager::changeNormalLabelText(label);
        layout->addWidget(label);
    }
    layout->addStretch(2);
    return view;
}

QString readPreviewText(const QString& path)
{
    const QFileInfo info(path);
    // A file of exactly 1048576 bytes is still read whole. A larger one is read only up to that
    // point, taken as UTF-8 and ended with an ellipsis so that the cut can be seen.
    if (info.size() <= kPreviewTextLimit)
        return CFileFunc::readOneFileContent(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(kPreviewTextLimit)) + QStringLiteral("\n…");
}

bool isPreviewAudio(const QString& ext)
{
    // Accepts four extensions besides those of isFileAudio, for the preview only; COpenFile goes
    // by isFileAudio alone.
    return COpenFile::isFileAudio(ext) || ext == QLatin1String("m4a") || ext == QLatin1String("aac")
        || ext == QLatin1String("ogg") || ext == QLatin1String("flac");
}

} // namespace

// Hands the presses and releases of the application's widgets to the page.
class CQLPreviewController::PreviewSwipeWatcher : public QObject {
public:
    explicit PreviewSwipeWatcher(CQLPreviewController* page) : m_Page(page) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only these two types go on, which is what lets swipeEvent cast the event to a mouse
        // event.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)
            if (auto* widget = qobject_cast<QWidget*>(watched))
                m_Page->swipeEvent(widget, event);
        // The event is watched, not taken: buttons, sliders and text selection in the viewer still
        // get it.
        return false;
    }

private:
    CQLPreviewController* m_Page;
};

// ---- the data source -----------------------------------------------------------

CQLPreviewControllerDelegateInstance* CQLPreviewControllerDelegateInstance::getQLPreviewControllerDelegateInstance()
{
    static CQLPreviewControllerDelegateInstance instance;
    return &instance;
}

int CQLPreviewControllerDelegateInstance::numberOfPreviewItemsInPreviewController(
    CQLPreviewController* controller) const
{
    return controller ? controller->getFilesNum() : 0;
}

QUrl CQLPreviewControllerDelegateInstance::previewControllerPreviewItemAtIndex(CQLPreviewController* controller,
                                                                              int index) const
{
    return controller ? controller->getTheUrlByIndex(index) : QUrl();
}

// ---- the page --------------------------------------------------------------------

CQLPreviewController* CQLPreviewController::createPreviewController(const QString& fullPath)
{
    auto* page = new CQLPreviewController;
    page->m_Path = fullPath;
    // The list must be filled before the view loads, since viewDidLoad decides by it whether there
    // is anything to move through.
    page->theFullPathFiles();
    return page;
}

CQLPreviewController::CQLPreviewController(const QString& nibName, QObject* parent)
    : CBaseViewController(nibName, parent)
{
}

CQLPreviewController::~CQLPreviewController()
{
    delete m_SwipeWatcher; // leaves the application's filters
}

void CQLPreviewController::theFullPathFiles()
{
    // Cleared before the listing, so a folder that cannot be listed leaves no items from an
    // earlier call.
    m_FilesList.clear();
    const std::optional<QStringList> files = CFileFunc::getOnepathfilesNoDir(QFileInfo(m_Path).path());
    if (!files)
        return;
    const QString area = CFileOperation::documentArea();
    // The link rule below holds only when the folder itself lies in the document area; elsewhere
    // links are listed like other files.
    const bool folderInArea = CFileOperation::isInsideFolder(QFileInfo(m_Path).path(), area);
    for (const QString& file : *files) {
        // Left out here and put in front after the loop, so it appears once. With a, b and c in
        // the folder and b asked for, the list is b, a, c.
        if (file == m_Path)
            continue;
        // Nothing leads out of the document area through a link.
        if (folderInArea && QFileInfo(file).isSymLink() && !CFileOperation::isInsideFolder(file, area))
            continue;
        m_FilesList.append(file);
    }
    m_FilesList.prepend(m_Path);
}

QUrl CQLPreviewController::getTheUrlByIndex(int index) const
{
    if (index < 0 || index >= m_FilesList.size())
        return {};
    return QUrl::fromLocalFile(m_FilesList.at(index));
}

CQLPreviewController::Kind CQLPreviewController::kindOfFile(const QString& path)
{
    const QString ext = COpenFile::fileExtension(path);
    // The order of the tests decides where an extension fits more than one kind; audio in
    // particular is asked before the broader media test, which gives a film.
    if (COpenFile::isFileImage(ext) || COpenFile::isFileGif(ext))
        return Kind::Image;
    if (COpenFile::isFilePdf(ext))
        return Kind::Pdf;
    if (isPreviewAudio(ext))
        return Kind::Audio;
    if (COpenFile::isFileMedio(ext))
        return Kind::Video;
    // HTML is shown as its source text, not as a rendered page.
    if (COpenFile::isFileTxt(ext) || COpenFile::isFileHtml(ext))
        return Kind::Text;
    return Kind::Info;
}

QObject* CQLPreviewController::mediaPlayer() const
{
    // The viewer classes have no Q_OBJECT, so qobject_cast cannot tell them apart. With no viewer
    // the cast gives null.
    auto* media = dynamic_cast<PreviewMediaView*>(m_Viewer.data());
    return media ? media->player() : nullptr;
}

QImage CQLPreviewController::shownPicture() const
{
    if (auto* picture = dynamic_cast<PreviewPictureView*>(m_Viewer.data()))
        return picture->image();
    // May draw the first page now if it has not been on screen at this width.
    if (auto* pdf = dynamic_cast<PreviewPdfView*>(m_Viewer.data()))
        return pdf->pages()->pageImage(0);
    return {};
}

int CQLPreviewController::pageCount() const
{
    auto* pdf = dynamic_cast<PreviewPdfView*>(m_Viewer.data());
    return pdf ? pdf->pages()->pageCount() : 0;
}

QWidget* CQLPreviewController::makeViewer(const QString& path, Kind kind, Kind* shown)
{
    *shown = kind;
    // A case that succeeds returns its viewer; one that cannot load the file breaks out to the
    // information view, where the kind is corrected. So the result is not null, and shown can
    // differ from kind.
    switch (kind) {
    case Kind::Image: {
        QImageReader reader(path);
        // Applies the orientation stored in the picture, as cameras write it; without this such
        // photos would lie on their side.
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        if (!image.isNull())
            return new PreviewPictureView(image);
        break;
    }
    case Kind::Pdf: {
        if (std::unique_ptr<platform::PdfPages> document = platform::PdfPages::open(path))
            return new PreviewPdfView(std::move(document));
        break;
    }
    case Kind::Text: {
        // Tested first, so that an unreadable file shows its information and not an empty text.
        if (!QFileInfo(path).isReadable())
            break;
        auto* code = new CLineNumTextView;
        code->setObjectName(QStringLiteral("previewText"));
        code->setText(readPreviewText(path));
        code->setEditable(false);
        return code;
    }
    case Kind::Audio:
    case Kind::Video:
        if (QFileInfo(path).isReadable())
            return new PreviewMediaView(path, kind == Kind::Video);
        break;
    case Kind::Info:
        break;
    }
    *shown = Kind::Info;
    return makePreviewInfoView(path);
}

void CQLPreviewController::putViewer(QWidget* viewer, Kind kind)
{
    if (m_Viewer) {
        // Not at once: the old viewer may be in the middle of an event.
        m_Viewer->hide();
        m_Viewer->deleteLater();
    }
    // From here on the page's queries see the new viewer, although the old one lives until the
    // event loop deletes it.
    m_Viewer = viewer;
    m_ShownKind = kind;
    // A drag on the item turns the page: the page's close gestures around
    // it never see it.
    platform::setKeepsTouches(viewer);
    // setParent hides a widget, so show() has to come after it. No layout manages the viewer; the
    // last call gives it its size.
    viewer->setParent(m_ContentViewForAllInterface());
    viewer->show();
    viewWillLayoutSubviews();
}

void CQLPreviewController::showItem(int index)
{
    // Asking for the item already shown does nothing, so a playing sound is not restarted. Before
    // the view is loaded there is no place to put a viewer.
    if (index < 0 || index >= m_FilesList.size() || index == m_Index || !isViewLoaded())
        return;
    m_Index = index;
    const QString path = m_FilesList.at(index);
    Kind shown = Kind::Info;
    QWidget* viewer = makeViewer(path, kindOfFile(path), &shown);
    putViewer(viewer, shown);
    if (auto* media = dynamic_cast<PreviewMediaView*>(m_Viewer.data())) {
        // A sound or film the player cannot read shows what is known of it.
        QObject* player = media->player();
        // The player is captured only to be compared: once another viewer is up, or the
        // information has replaced this one, a late or second report does nothing.
        auto unreadable = [this, player, path] {
            if (mediaPlayer() == player)
                putViewer(makePreviewInfoView(path), Kind::Info);
        };
        media->onUnreadable(unreadable);
        // A failure reported while the player was being made went unheard, so it is asked for once
        // here.
        if (media->failed())
            unreadable();
    }
    // The place among the items only when there is more than one to move through.
    const QString name = QFileInfo(path).fileName();
    CReInterface::changeNavigationBarTitleNormal(
        m_FilesList.size() > 1 ? QStringLiteral("%1 (%2/%3)").arg(name).arg(index + 1).arg(m_FilesList.size()) : name,
        m_NavigationItem());
}

void CQLPreviewController::viewDidLoad()
{
    CBaseViewController::viewDidLoad();
    m_SwipeWatcher = new PreviewSwipeWatcher(this);
    // The filter sits on the application, so it sees mouse events of every widget; swipeEvent
    // sorts out those of the viewer.
    qApp->installEventFilter(m_SwipeWatcher);
    if (m_FilesList.isEmpty()) {
        // Nothing to swipe through: the asked-for file's information alone.
        putViewer(makePreviewInfoView(m_Path), Kind::Info);
        CReInterface::changeNavigationBarTitleNormal(QFileInfo(m_Path).fileName(), m_NavigationItem());
        return;
    }
    showItem(0);
}

void CQLPreviewController::viewWillLayoutSubviews()
{
    CBaseViewController::viewWillLayoutSubviews();
    if (m_Viewer)
        m_Viewer->setGeometry(m_ContentViewForAllInterface()->rect());
}

void CQLPreviewController::gotoBackDoSomething()
{
    CBaseViewController::gotoBackDoSomething();
    // The page may outlive its closing for a while; the sound must not.
    if (QObject* player = mediaPlayer())
        QMetaObject::invokeMethod(player, "stop");
    CQLPreviewControllerDelegateInstance::getQLPreviewControllerDelegateInstance()->previewControllerDidDismiss(this);
}

QList<platform::KeyCommand> CQLPreviewController::keyCommands()
{
    // The base page's commands are kept and the two arrows added.
    QList<platform::KeyCommand> commands = CBaseViewController::keyCommands();
    commands.append({QKeySequence(Qt::Key_Right), [this] { showNext(); }, QStringLiteral("next")});
    commands.append({QKeySequence(Qt::Key_Left), [this] { showPrevious(); }, QStringLiteral("previous")});
    return commands;
}

void CQLPreviewController::swipeEvent(QWidget* widget, QEvent* event)
{
    // The viewers' parts come and go (a text view makes its own): the mouse
    // is watched at the application for anything inside the shown viewer.
    if (!m_Viewer || !(widget == m_Viewer || m_Viewer->isAncestorOf(widget)))
        return;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return;
    const QPoint at = mouse->globalPosition().toPoint();
    if (event->type() == QEvent::MouseButtonPress) {
        m_PressAt = at;
        // The walk up from the pressed widget stops short of the viewer itself. putViewer marks
        // the viewer as keeping its touches, so including it would rule out every swipe.
        m_Pressed = true;
        // A slider's drags are its own (the player's position).
        for (QWidget* w = widget; w && w != m_Viewer; w = w->parentWidget())
            if (platform::keepsTouches(w))
                m_Pressed = false;
        return;
    }
    if (!m_Pressed)
        return;
    // Cleared before anything else: an ignored release goes on to the parent widget and passes the
    // filter again, and must not turn a second page.
    m_Pressed = false;
    // Measured in global coordinates, since press and release need not reach the same widget.
    const QPoint moved = at - m_PressAt;
    // The sideways part must be more than twice the vertical one: (-80, 30) is a swipe, as 80 >
    // 60, but (-80, 40) is not, as 80 > 80 fails.
    if (std::abs(moved.x()) >= kSwipeDistance && std::abs(moved.x()) > 2 * std::abs(moved.y())) {
        // A drag to the left brings the next file, as a finger would.
        const int target = m_Index + (moved.x() < 0 ? 1 : -1);
        // Not from inside this event: the viewer receiving it goes.
        QMetaObject::invokeMethod(this, [this, target] { showItem(target); }, Qt::QueuedConnection);
    }
}
