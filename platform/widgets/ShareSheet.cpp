/*
 * Presents a modal card that shares a file, or a text and/or an image, by one of three routes:
 * copy, open with the desktop's handler, or save into a chosen folder. show() finds the controller
 * to present over, loadView() and buildCard() make the widgets, and a tap on a row runs perform().
 * The routes reach the system through ShareDesktop::current(), which can be swapped for a
 * recording one, and write files through writeCopies(). finish() and cancel() both set m_Finished,
 * so a sheet ends once, and only finish() calls the Done callback. A list of live sheets backs
 * visibleSheet().
 */
#include "platform/widgets/ShareSheet.h"

#include "platform/core/AtomicFile.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/CardView.h"
#include "platform/core/Device.h"
#include "platform/widgets/DimmingView.h"
#include "platform/widgets/Label.h"
#include "platform/core/PlatformPaths.h"
#include "platform/widgets/Window.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontMetrics>
#include <QIcon>
#include <QKeyEvent>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <QVBoxLayout>

namespace platform {

// ---- the desktop -----------------------------------------------------------

namespace {

// Holds the one desktop that the sheets share. It is empty until current() fills it or install()
// sets it, so code that needs a desktop goes through current().
std::unique_ptr<ShareDesktop>& installedDesktop()
{
    static std::unique_ptr<ShareDesktop> desktop;
    return desktop;
}

// Sheets in order of creation, newest last. The constructor adds an entry and the destructor
// removes it; the pointers are guarded, so an entry never dangles.
QList<QPointer<ShareSheet>>& liveSheets()
{
    static QList<QPointer<ShareSheet>> list;
    return list;
}

} // namespace

void ShareDesktop::setClipboard(QMimeData* data)
{
    // The clipboard takes ownership of the data, so the caller must neither delete nor reuse it.
    QApplication::clipboard()->setMimeData(data);
}

bool ShareDesktop::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

QString ShareDesktop::chooseFolder(QWidget* parent, const QString& title)
{
    return QFileDialog::getExistingDirectory(parent, title, QDir::homePath());
}

// Creates the real desktop on first use and again after install() was given null. The pointer
// stays owned here and is valid only until the next install().
ShareDesktop* ShareDesktop::current()
{
    std::unique_ptr<ShareDesktop>& d = installedDesktop();
    if (!d)
        d = std::make_unique<ShareDesktop>();
    return d.get();
}

void ShareDesktop::install(std::unique_ptr<ShareDesktop> desktop)
{
    installedDesktop() = std::move(desktop);
}

// Copies text, image and URLs out before deleting the data, because the caller gives up ownership
// just as it does with the real clipboard. A missing image is recorded as a null one.
void RecordingShareDesktop::setClipboard(QMimeData* data)
{
    clips << Clip{data->text(), qvariant_cast<QImage>(data->imageData()), data->urls()};
    delete data;
}

bool RecordingShareDesktop::openUrl(const QUrl& url)
{
    opened << url;
    return openAnswer;
}

// With folderAnswer left empty this plays a cancelled chooser: the title is recorded, and the
// sheet stays open.
QString RecordingShareDesktop::chooseFolder(QWidget*, const QString& title)
{
    folderTitles << title;
    return folderAnswer;
}

// ---- the sheet's widgets ---------------------------------------------------

namespace {

const QColor kTint(0, 122, 255);
const QColor kCardColor(250, 250, 252, 252);
const QColor kHairline(0, 0, 0, 30);

// What is shared: an icon or thumbnail, a name and a short description.
class Preview : public QWidget {
public:
    Preview(const ShareSheet::Content& content, const ShareSheet::Texts& texts, QWidget* parent)
        : QWidget(parent), m_Content(content), m_Texts(texts)
    {
        setFixedHeight(76);
        setObjectName(QStringLiteral("ShareSheetPreview"));
    }

    // A file path wins over text and image, as it does in the routes. Without a file the caption
    // names the kinds, such as "Text + Image" when textKind is "Text", imageKind is "Image" and
    // both are present.
    QString titleText() const
    {
        if (!m_Content.filePath.isEmpty())
            return QFileInfo(m_Content.filePath).fileName();
        if (!m_Content.text.isEmpty())
            return m_Content.image.isNull() ? m_Texts.textKind : m_Texts.textKind + QStringLiteral(" + ")
                                                                     + m_Texts.imageKind;
        return m_Texts.imageKind;
    }

    // Gives the size of a file, else the text, else the pixel size of the image. With both text
    // and image the text is shown. A file that does not exist gives an empty line.
    QString detailText() const
    {
        if (!m_Content.filePath.isEmpty()) {
            const QFileInfo info(m_Content.filePath);
            return info.exists() ? m_Texts.locale.formattedDataSize(info.size()) : QString();
        }
        if (!m_Content.text.isEmpty())
            return m_Content.text.simplified();
        if (!m_Content.image.isNull())
            return QStringLiteral("%1 × %2").arg(m_Content.image.width()).arg(m_Content.image.height());
        return QString();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // In the 76 pixel height the icon starts at y = 14. QRect::right() is the last pixel
        // inside, 63 here, so the text starts at x = 77 and ends 16 pixels before the right edge.
        const QRect icon(16, (height() - 48) / 2, 48, 48);
        paintIcon(p, icon);
        const int textX = icon.right() + 14;
        const int textW = width() - textX - 16;
        QFont title = font();
        title.setPixelSize(15);
        title.setBold(true);
        p.setFont(title);
        p.setPen(QColor(25, 25, 28));
        const QFontMetrics tm(title);
        // Eliding in the middle keeps both the start of a long file name and its suffix readable.
        p.drawText(QRect(textX, icon.top() + 2, textW, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   tm.elidedText(titleText(), Qt::ElideMiddle, textW));
        QFont detail = font();
        detail.setPixelSize(12);
        p.setFont(detail);
        p.setPen(QColor(110, 110, 118));
        const QFontMetrics dm(detail);
        p.drawText(QRect(textX, icon.top() + 4 + tm.height(), textW, dm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   dm.elidedText(detailText(), Qt::ElideRight, textW));
        p.setPen(kHairline);
        p.drawLine(0, height() - 1, width(), height() - 1);
    }

private:
    // Tries three pictures in turn: a cropped thumbnail of a shared image, the system's icon for a
    // file, and a drawn page for text or for a file without an icon.
    void paintIcon(QPainter& p, const QRect& r)
    {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(r), 9, 9);
        if (m_Content.filePath.isEmpty() && !m_Content.image.isNull()) {
            // The clip holds only for the thumbnail. It is undone before the outline is drawn,
            // which would otherwise lose its outer half.
            p.save();
            p.setClipPath(clip);
            // Scales until the image covers the square, then takes the middle. A 400 × 200 image
            // becomes 96 × 48, and the source rectangle starts at x = (96 - 48) / 2 = 24.
            const QImage scaled = m_Content.image.scaled(r.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            p.drawImage(r, scaled, QRect((scaled.width() - r.width()) / 2, (scaled.height() - r.height()) / 2,
                                         r.width(), r.height()));
            p.restore();
            p.setPen(kHairline);
            p.drawPath(clip);
            return;
        }
        p.fillPath(clip, QColor(232, 240, 254));
        if (!m_Content.filePath.isEmpty()) {
            const QIcon fileIcon = QFileIconProvider().icon(QFileInfo(m_Content.filePath));
            const QPixmap pm = fileIcon.pixmap(32, 32);
            if (!pm.isNull()) {
                p.drawPixmap(r.center().x() - 15, r.center().y() - 15, 31, 31, pm);
                return;
            }
        }
        // A page with lines of text.
        QPen pen(kTint, 1.6);
        p.setPen(pen);
        const QRectF page(r.center().x() - 11, r.center().y() - 14, 22, 28);
        p.drawRoundedRect(page, 3, 3);
        // Lines sit 7, 12, 17 and 22 below the top of the 28 high page. The fourth stops 9 short
        // of the right edge instead of 5, like the end of a paragraph.
        for (int i = 0; i < 4; ++i) {
            const qreal y = page.top() + 7 + i * 5;
            p.drawLine(QPointF(page.left() + 5, y), QPointF(page.right() - (i == 3 ? 9 : 5), y));
        }
    }

    ShareSheet::Content m_Content;
    ShareSheet::Texts m_Texts;
};

// One route of the sheet: a glyph on a tinted tile and its title.
class RouteRow : public QAbstractButton {
public:
    RouteRow(ShareSheet::Route route, const QString& title, QWidget* parent) : QAbstractButton(parent), m_Route(route)
    {
        setText(title);
        setCursor(Qt::PointingHandCursor);
        // Clicking a row leaves the keyboard focus on the sheet's view, where eventFilter()
        // watches for Escape.
        setFocusPolicy(Qt::NoFocus);
        setFixedHeight(Device::isPad() ? 48 : 54);
    }
    // The last row draws no line under itself.
    void setLast(bool last) { m_Last = last; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isDown())
            p.fillRect(rect(), QColor(0, 0, 0, 18));
        else if (underMouse())
            p.fillRect(rect(), QColor(0, 0, 0, 8));
        const QRect tile(16, (height() - 30) / 2, 30, 30);
        QPainterPath path;
        path.addRoundedRect(QRectF(tile), 7, 7);
        p.fillPath(path, kTint);
        // Insets of 7 on each side of the 30 pixel tile leave a 16 × 16 box, the space for which
        // the offsets in paintGlyph() are chosen.
        paintGlyph(p, QRectF(tile).adjusted(7, 7, -7, -7));
        QFont f = font();
        f.setPixelSize(16);
        p.setFont(f);
        p.setPen(QColor(25, 25, 28));
        // The tile's last pixel is at x = 45, so the text starts at 59. Its width of width() - 75
        // leaves a margin of 16 at the right.
        p.drawText(QRect(tile.right() + 14, 0, width() - tile.right() - 30, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   text());
        if (!m_Last) {
            p.setPen(kHairline);
            // The separator starts where the text does and runs to the card's edge, leaving the
            // space under the tile free.
            p.drawLine(tile.right() + 14, height() - 1, width(), height() - 1);
        }
    }


    // paintEvent() picks the hover tint from underMouse(), so the row repaints when the pointer
    // enters and again when it leaves.
    void enterEvent(QEnterEvent* e) override
    {
        QAbstractButton::enterEvent(e);
        update();
    }
    void leaveEvent(QEvent* e) override
    {
        QAbstractButton::leaveEvent(e);
        update();
    }

private:
    void paintGlyph(QPainter& p, const QRectF& g)
    {
        p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        switch (m_Route) {
        case ShareSheet::Route::Copy:
            // A full sheet in front at the upper right, then an open outline for the part of a
            // second sheet that shows behind it.
            p.drawRoundedRect(QRectF(g.left() + 4, g.top(), g.width() - 4, g.height() - 4), 2, 2);
            p.drawPolyline(QPolygonF({QPointF(g.left() + 2.5, g.top() + 3), QPointF(g.left(), g.top() + 3),
                                      QPointF(g.left(), g.bottom()), QPointF(g.right() - 4, g.bottom()),
                                      QPointF(g.right() - 4, g.bottom() - 2.5)}));
            break;
        case ShareSheet::Route::OpenWith:
            // A box left open at its upper right corner, through which the arrow drawn next points
            // outwards.
            p.drawPolyline(QPolygonF({QPointF(g.left() + g.width() / 2 - 1, g.top() + 1), QPointF(g.left(), g.top() + 1),
                                      QPointF(g.left(), g.bottom()), QPointF(g.right() - 1, g.bottom()),
                                      QPointF(g.right() - 1, g.top() + g.height() / 2 + 1)}));
            p.drawLine(QPointF(g.left() + g.width() / 2 - 1, g.top() + g.height() / 2 + 1), QPointF(g.right(), g.top()));
            p.drawPolyline(QPolygonF({QPointF(g.right() - 6, g.top()), QPointF(g.right(), g.top()),
                                      QPointF(g.right(), g.top() + 6)}));
            break;
        case ShareSheet::Route::SaveTo: {
            // A folder outline with its tab at the upper left, then an arrow pointing down into
            // it.
            QPainterPath folder;
            folder.moveTo(g.left(), g.bottom());
            folder.lineTo(g.left(), g.top() + 1);
            folder.lineTo(g.left() + 5, g.top() + 1);
            folder.lineTo(g.left() + 7, g.top() + 3);
            folder.lineTo(g.right(), g.top() + 3);
            folder.lineTo(g.right(), g.bottom());
            folder.closeSubpath();
            p.drawPath(folder);
            const qreal cx = g.center().x();
            p.drawLine(QPointF(cx, g.top() + 6), QPointF(cx, g.bottom() - 3));
            p.drawPolyline(QPolygonF({QPointF(cx - 3, g.bottom() - 6), QPointF(cx, g.bottom() - 3),
                                      QPointF(cx + 3, g.bottom() - 6)}));
            break;
        }
        }
    }

    ShareSheet::Route m_Route;
    bool m_Last = false;
};

// A path in the folder for the name that replaces no file there.
QString freePath(const QString& folder, const QString& baseName, const QString& suffix)
{
    const QDir dir(folder);
    const QString dotSuffix = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
    QString path = dir.filePath(baseName + dotSuffix);
    // Counting starts at 2, since the plain name is the first. With "photo.png" and "photo 2.png"
    // present the result is "photo 3.png"; without a suffix no dot is added.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("%1 %2%3").arg(baseName).arg(n).arg(dotSuffix));
    return path;
}

bool writeText(const QString& path, const QString& text)
{
    return AtomicFile::write(path, text.toUtf8());
}

} // namespace

// ---- the sheet -------------------------------------------------------------

ShareSheet::ShareSheet(const Content& content, const Texts& texts, QObject* parent)
    : ViewController(QStringLiteral("ShareSheet"), parent), m_Content(content), m_Texts(texts)
{
    setModalPresentationStyle(PresentationStyle::OverFullScreen);
    // Registered from construction on, before the sheet is presented, so visibleSheet() has to
    // test whether an entry is on screen.
    liveSheets() << QPointer<ShareSheet>(this);
}

ShareSheet::~ShareSheet()
{
    liveSheets().removeAll(QPointer<ShareSheet>(this));
    // Also sweeps out entries whose sheet is already gone, which compare equal to a null pointer.
    liveSheets().removeAll(QPointer<ShareSheet>());
}

// Looks for a controller in order: the given one, the source view's, the key window's root. When
// none is found it returns null, creates no sheet and never calls `done`.
ShareSheet* ShareSheet::show(ViewController* over, const Content& content, const Texts& texts, QWidget* sourceView,
                             Done done)
{
    if (!over && sourceView)
        over = ViewController::fromView(sourceView);
    if (!over) {
        Window* window = Window::keyWindow();
        over = window ? window->rootViewController() : nullptr;
    }
    if (!over)
        return nullptr;
    // Climbs to the end of the chain of presented screens. If A presents B and B presents C, the
    // sheet goes over C.
    while (ViewController* top = over->presentedViewController())
        over = top;
    auto* sheet = new ShareSheet(content, texts);
    // Source view and callback are set before presenting, so they are in place for the first
    // layout and the first tap.
    sheet->setSourceView(sourceView);
    sheet->setDone(std::move(done));
    over->presentViewController(sheet, true);
    return sheet;
}

ShareSheet* ShareSheet::visibleSheet()
{
    // Walks from the newest sheet back and skips those not presented yet, already dismissed or on
    // their way out.
    for (auto it = liveSheets().crbegin(); it != liveSheets().crend(); ++it) {
        ShareSheet* s = it->data();
        if (s && s->presentingViewController() && !s->isBeingDismissed())
            return s;
    }
    return nullptr;
}

QString ShareSheet::handOffFolder()
{
    // Only composes the path; writeCopies() creates the folder when a file is handed off.
    return PlatformPaths::tmp() + QStringLiteral("/share");
}

// A file path excludes text and image; otherwise each of these is written on its own, so one may
// succeed when the other fails. The result lists only what was written, and callers compare its
// length with what they expected.
QStringList ShareSheet::writeCopies(const Content& content, const Texts& texts, const QString& folder)
{
    QStringList written;
    // mkpath() also succeeds when the folder exists already, so only a folder that can't be made
    // ends here.
    if (!QDir().mkpath(folder))
        return written;
    if (!content.filePath.isEmpty()) {
        const QFileInfo info(content.filePath);
        // A folder or a missing path is not copied and gives an empty list.
        if (!info.isFile())
            return written;
        // The split is at the last dot: "a.tar.gz" becomes "a.tar" and "gz", so a second copy is
        // called "a.tar 2.gz".
        const QString to = freePath(folder, info.completeBaseName(), info.suffix());
        if (QFile::copy(info.absoluteFilePath(), to))
            written << to;
        return written;
    }
    if (!content.text.isEmpty()) {
        const QString to = freePath(folder, texts.textFileName, QStringLiteral("txt"));
        if (writeText(to, content.text))
            written << to;
    }
    if (!content.image.isNull()) {
        // Encoded whole first, then written under a partial name and renamed.
        QByteArray png;
        QBuffer buffer(&png);
        const QString to = freePath(folder, texts.imageFileName, QStringLiteral("png"));
        // The order matters: the file is written only after the whole image was encoded, so a
        // failed encoding leaves no file behind.
        if (buffer.open(QIODevice::WriteOnly) && content.image.save(&buffer, "PNG") && AtomicFile::write(to, png))
            written << to;
    }
    return written;
}

void ShareSheet::perform(Route route)
{
    // Once a route has finished or the sheet was cancelled, further taps do nothing, even if the
    // card is still visible while it closes.
    if (m_Finished)
        return;
    ShareDesktop* desktop = ShareDesktop::current();
    switch (route) {
    case Route::Copy: {
        auto* data = new QMimeData;
        if (!m_Content.filePath.isEmpty()) {
            const QString path = QFileInfo(m_Content.filePath).absoluteFilePath();
            // The file goes out as a URL for programs that paste files and as its path for those
            // that paste text.
            data->setUrls({QUrl::fromLocalFile(path)});
            data->setText(path);
        } else {
            if (!m_Content.text.isEmpty()) {
                data->setText(m_Content.text);
                // Offers the same text a second time, as UTF-8 bytes under this format name,
                // beside the plain text set above.
                data->setData(QStringLiteral("public.utf8-plain-text"), m_Content.text.toUtf8());
            }
            if (!m_Content.image.isNull())
                data->setImageData(m_Content.image);
        }
        desktop->setClipboard(data);
        // setClipboard() reports no result, so copying always counts as done; it has no paths to
        // report.
        finish(route, true, {});
        return;
    }
    case Route::OpenWith: {
        QString path;
        if (!m_Content.filePath.isEmpty()) {
            if (QFileInfo(m_Content.filePath).isFile())
                path = QFileInfo(m_Content.filePath).absoluteFilePath();
        } else {
            // Another application gets one file: the image when there is
            // one, else the text.
            Content one;
            if (!m_Content.image.isNull())
                one.image = m_Content.image;
            else
                one.text = m_Content.text;
            const QStringList written = writeCopies(one, m_Texts, handOffFolder());
            // An empty list yields an empty path, which makes the route fail below without asking
            // the desktop to open something.
            path = written.value(0);
        }
        const bool ok = !path.isEmpty() && desktop->openUrl(QUrl::fromLocalFile(path));
        // The path is reported even when the desktop refused to open it, because the file was
        // found or written all the same.
        finish(route, ok, path.isEmpty() ? QStringList() : QStringList{path});
        return;
    }
    case Route::SaveTo: {
        // perform() can run on a sheet whose view was never loaded; the chooser then gets no
        // parent.
        const QString folder = desktop->chooseFolder(isViewLoaded() ? view() : nullptr, m_Texts.chooseFolder);
        // A cancelled chooser leaves m_Finished false and the sheet open, so another route can
        // still be picked.
        if (folder.isEmpty())
            return;
        // Counts the files that should result: one for a file, else one each for text and image.
        // If only the image of two is written, ok is false but its path is still reported. Empty
        // content wants 0 and is a failure, though 0 files were written.
        const int wanted = !m_Content.filePath.isEmpty() ? 1 : int(!m_Content.text.isEmpty()) + int(!m_Content.image.isNull());
        const QStringList written = writeCopies(m_Content, m_Texts, folder);
        finish(route, wanted > 0 && written.size() == wanted, written);
        return;
    }
    }
}

// Closes without calling the Done callback, so a caller hears only of routes that ran.
void ShareSheet::cancel()
{
    if (m_Finished)
        return;
    m_Finished = true;
    if (presentingViewController())
        dismissViewControllerAnimated(true);
}

void ShareSheet::finish(Route route, bool ok, const QStringList& paths)
{
    m_Finished = true;
    // The callback is copied to the stack, and no member is read after the dismissal, so the call
    // doesn't depend on the sheet still being there. Keep it that way when adding code below.
    const Done done = m_Done;
    if (presentingViewController())
        dismissViewControllerAnimated(true);
    if (done)
        done(route, ok, paths);
}

void ShareSheet::loadView()
{
    auto* v = new DimmingView(Device::isPad() ? 45 : 90);
    // The view must accept focus for setFocus() in viewDidAppear() to work and for key presses to
    // arrive.
    v->setFocusPolicy(Qt::StrongFocus);
    v->installEventFilter(this);
    // Must come before buildCard(), which takes view() as the parent of the cards.
    setView(v);
    buildCard();
}

void ShareSheet::buildCard()
{
    QWidget* v = view();
    m_Card = new CardView(v, 14, kCardColor, QColor(0, 0, 0, 35));
    m_Card->setObjectName(QStringLiteral("ShareSheetCard"));
    auto* box = new QVBoxLayout(m_Card);
    box->setContentsMargins(0, 4, 0, 6);
    box->setSpacing(0);
    if (!m_Texts.title.isEmpty()) {
        auto* title = new Label(m_Texts.title, m_Card);
        QFont f = title->font();
        f.setPixelSize(13);
        f.setBold(true);
        title->setFont(f);
        title->setTextColor(QColor(128, 128, 133));
        title->setAlignment(Qt::AlignCenter);
        title->setFixedHeight(30);
        title->setObjectName(QStringLiteral("ShareSheetTitle"));
        box->addWidget(title);
    }
    box->addWidget(new Preview(m_Content, m_Texts, m_Card));
    const std::pair<Route, QString> routes[] = {
        {Route::Copy, m_Texts.copy}, {Route::OpenWith, m_Texts.openWith}, {Route::SaveTo, m_Texts.saveTo}};
    int n = 0;
    for (const auto& [route, title] : routes) {
        auto* row = new RouteRow(route, title, m_Card);
        row->setObjectName(QStringLiteral("ShareSheetRoute%1").arg(n++));
        // Tied to the last entry of the array above; a route added after it has to take over this
        // test.
        row->setLast(route == Route::SaveTo);
        // The route is captured under a new name because C++17 lambdas can't capture a structured
        // binding directly.
        connect(row, &QAbstractButton::clicked, this, [this, r = route] { perform(r); });
        box->addWidget(row);
    }
    // Off the phone no cancel card is made and m_CancelCard stays null, so each use has to allow
    // for that.
    if (Device::isPhone()) {
        m_CancelCard = new CardView(v, 14, kCardColor, QColor(0, 0, 0, 35));
        auto* cbox = new QVBoxLayout(m_CancelCard);
        cbox->setContentsMargins(0, 0, 0, 0);
        auto* cancelButton = new Button(m_CancelCard);
        cancelButton->setTitle(m_Texts.cancel);
        QFont f = cancelButton->font();
        f.setPixelSize(17);
        f.setBold(true);
        cancelButton->setFont(f);
        cancelButton->setTitleColor(kTint);
        cancelButton->setFixedHeight(56);
        cancelButton->setObjectName(QStringLiteral("ShareSheetCancel"));
        connect(cancelButton, &QAbstractButton::clicked, this, [this] { cancel(); });
        cbox->addWidget(cancelButton);
    }
}

QRect ShareSheet::cardGeometry() const
{
    return m_Card ? m_Card->geometry() : QRect();
}

void ShareSheet::viewWillLayoutSubviews()
{
    QWidget* v = view();
    const bool pad = Device::isPad();
    // Leaves 8 pixels at each side up to a limit: on a phone a 360 wide view gives a card of 344,
    // an 800 wide one a card of 560.
    const int width = pad ? qMin(v->width() - 16, 340) : qMin(v->width() - 16, 560);
    m_Card->setFixedWidth(width);
    const int h = cardHeight(m_Card, width);
    if (!pad) {
        // The phone layout places both cards itself; the height worked out above serves only the
        // centred card at the end.
        stackCardsAtBottom(v, width, m_Card, m_CancelCard);
        return;
    }
    // Beside the source view; without one, in the middle.
    if (!placeCardsBeside(v, m_SourceView, QRect(), width, m_Card, nullptr))
        m_Card->setGeometry((v->width() - width) / 2, (v->height() - h) / 2, width, h);
}

void ShareSheet::viewDidAppear(bool)
{
    // Gives the view the keyboard, so that Escape reaches eventFilter() without a click first.
    view()->setFocus();
}

bool ShareSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (isViewLoaded() && watched == view()) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            cancel();
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            // The cards are children of the view, so their geometry and the event's position share
            // the same coordinates. A release inside a card can arrive here when the card doesn't
            // handle it, and must not close the sheet.
            if (!m_Card->geometry().contains(at) && !(m_CancelCard && m_CancelCard->geometry().contains(at))) {
                cancel();
                return true;
            }
        }
    }
    return ViewController::eventFilter(watched, event);
}

} // namespace platform
