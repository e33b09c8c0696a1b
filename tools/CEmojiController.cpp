/*
 * Runs one shared emoji panel: a paged scroll area, page dots below it and a row of kind buttons
 * at the bottom. Choosing a kind hides the pages on show, reuses or rebuilds those of the new
 * kind, then resets content size, dots and offset. The dots move the scroll area and the scroll
 * area moves the dots, both through signals connected in loadView, which has to run before
 * changeEmojiType. A chosen emoji goes on to the delegate.
 */
#include "tools/CEmojiController.h"

#include "appearance/CCreateButton.h"
#include "appearance/CImageManager.h"
#include "appearance/CMyPageControl.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "platform/widgets/AutoResizing.h"
#include "platform/widgets/Button.h"
#include "tools/CEmojiScrollView.h"
#include "tools/Emoji.h"

#include <QPalette>
#include <QScrollArea>

#include <algorithm>
#include <utility>

namespace {

// The QPointer turns null when the picker is deleted, so the next getEmojiController call makes a
// new one instead of returning a dead pointer.
QPointer<CEmojiController>& emojiPickerHolder()
{
    static QPointer<CEmojiController> picker;
    return picker;
}

int emojiScreenWidth()
{
    return CGlobals::getGlobals()->getScreenFrame().width();
}

} // namespace

// The last caller gets the choices. The delegate is not owned, so one that dies before the picker
// has to be replaced or set to null first.
CEmojiController* CEmojiController::getEmojiController(CEmojiControllerDelegate* delegate)
{
    if (!emojiPickerHolder())
        emojiPickerHolder() = new CEmojiController(CFunction::changeNibName(QStringLiteral("CEmojiController")));
    emojiPickerHolder()->setDelegate(delegate);
    return emojiPickerHolder();
}

void CEmojiController::closeEmojiController()
{
    delete emojiPickerHolder().data();
}

CEmojiController::CEmojiController(const QString& nibName, QObject* parent) : platform::ViewController(nibName, parent)
{
}

bool CEmojiController::prefersStatusBarHidden()
{
    return CGlobals::getGlobals()->getISFullScreen();
}

QList<FacialView*>& CEmojiController::getOneTypeFacialViews(int type)
{
    return m_TypeViews[type];
}

// Pages are hidden, not deleted, so changeEmojiType can show them again when the user returns to
// their kind.
void CEmojiController::clearScrollViewSubView()
{
    for (const QList<FacialView*>& pages : std::as_const(m_TypeViews))
        for (FacialView* page : pages)
            page->hide();
}

void CEmojiController::changeEmojiType(int type)
{
    if (type == m_Type)
        return;
    m_Type = type;
    clearScrollViewSubView();
    const QStringList* faces = Emoji::oneTypeEmojis(type);
    const int width = emojiScreenWidth();
    const int perPage = FacialView::emojisPerPageFor(width);
    // Rounds up so that a part-filled page counts: 50 emojis at 21 per page give (50 + 20) / 21 =
    // 3. A kind without a list gives 0, so *faces below is not reached with a null pointer.
    const int pages = faces && perPage > 0 ? int((faces->size() + perPage - 1) / perPage) : 0;
    QList<FacialView*>& cached = getOneTypeFacialViews(type);
    if (cached.size() == pages) {
        for (FacialView* page : cached)
            page->show();
    } else {
        qDeleteAll(cached);
        cached.clear();
        for (int i = 0; i < pages; ++i) {
            auto* page = new FacialView(QRect(i * width, 0, width, kPageHeight), *faces, m_Scroll->contentView());
            page->setObjectName(QStringLiteral("facialView%1").arg(i));
            page->setDelegate(this);
            page->loadFacialView(i);
            // Reaches only the children that exist now, so it has to follow loadFacialView.
            m_Scroll->watchDrags(page);
            page->show();
            cached << page;
        }
    }
    // Size and page count come before the offset: setContentOffset emits didScroll at once, and
    // scrollViewDidScroll judges the new offset by both.
    m_Scroll->setContentSize(QSize(pages * width, m_Scroll->height()));
    m_Dots->setNumberOfPages(pages);
    m_Dots->setCurrentPage(0);
    m_Scroll->setContentOffset(QPointF(0, 0));
}

void CEmojiController::createMenuView()
{
    if (m_MenuBar)
        return;
    QWidget* host = view();
    m_MenuBar = new QScrollArea(host);
    m_MenuBar->setObjectName(QStringLiteral("m_MenuBarView"));
    m_MenuBar->setFrameShape(QFrame::NoFrame);
    m_MenuBar->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_MenuBar->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_MenuBar->setStyleSheet(QStringLiteral("background: transparent;"));
    m_MenuBar->setGeometry(0, host->height() - kMenuHeight, host->width(), kMenuHeight);
    platform::AutoResizing::setMask(m_MenuBar,
                                    platform::AutoResizing::FlexibleWidth | platform::AutoResizing::FlexibleTopMargin);
    auto* row = new QWidget;
    // The last button ends at 175 + 45 = 220, so 230 leaves a margin of 10 even on a narrower
    // host.
    row->resize(std::max(230, host->width()), kMenuHeight);
    m_MenuBar->setWidget(row);
    const struct {
        int x;
        const char* image;
        void (CEmojiController::*action)();
        const char* name;
    } buttons[] = {
        {10, "btn_function_clip_a.png", &CEmojiController::emojiEmoticons, "emojiEmoticons"},
        {65, "btn_function_color_a.png", &CEmojiController::emojiTransport, "emojiTransport"},
        {120, "btn_function_stylize_a.png", &CEmojiController::emojiMapSymbols, "emojiMapSymbols"},
        {175, "btn_function_mosaic_a.png", &CEmojiController::emojiPictographs, "emojiPictographs"},
    };
    for (const auto& b : buttons) {
        // Copied so that the lambda does not refer to the local table, which is gone when a button
        // is clicked.
        const auto member = b.action;
        platform::Button* button = CCreateButton::createOneMenuButton(
            QRect(b.x, 1, 45, 38), CImageManager::getOrCreatePubImage(QLatin1String(b.image), true),
            [this, member] { (this->*member)(); }, row);
        button->setObjectName(QLatin1String(b.name));
        button->setFocusPolicy(Qt::NoFocus);
    }
}

void CEmojiController::loadView()
{
    auto* host = new QWidget;
    host->setObjectName(QStringLiteral("CEmojiController"));
    const int width = emojiScreenWidth();
    host->resize(width, kPageHeight + kDotsHeight + kMenuHeight);
    m_Scroll = new CEmojiScrollView(host);
    m_Scroll->setObjectName(QStringLiteral("m_ScrollView"));
    m_Scroll->setGeometry(0, 0, width, kPageHeight);
    m_Dots = new CMyPageControl(host);
    m_Dots->setObjectName(QStringLiteral("m_PageController"));
    m_Dots->setGeometry(0, kPageHeight, width, kDotsHeight);
    connect(m_Dots, &CMyPageControl::valueChanged, this, [this] { changePage(); });
    connect(m_Scroll, &CEmojiScrollView::didScroll, this, [this] { scrollViewDidScroll(); });
    setView(host);
}

void CEmojiController::viewDidLoad()
{
    createMenuView();
    QWidget* host = view();
    host->move(0, CGlobals::getGlobals()->getScreenFrame().height() - host->height());
    const QImage back = CFunction::changeImageToSizeImage(
        CImageManager::getOrCreatePubImage(QStringLiteral("facesBack.png"), true), m_Scroll->size());
    QPalette palette = m_Scroll->palette();
    palette.setBrush(QPalette::Window, QBrush(back));
    m_Scroll->setPalette(palette);
    m_Scroll->setAutoFillBackground(true);
    m_Scroll->setPagingEnabled(true);
    m_Dots->setImagePageStateHightlighted(CMyPageControl::plainDot(Qt::black));
    m_Dots->setImagePageStateNormal(CMyPageControl::plainDot(Qt::green));
    // m_Type starts at 0, so this call passes the same-type check and fills the panel.
    changeEmojiType(1);
}

void CEmojiController::changePage()
{
    m_Scroll->setContentOffset(QPointF(m_Dots->currentPage() * emojiScreenWidth(), 0));
}

// Wraps at the ends, otherwise sets the dot of the page at the left edge. With 3 pages of 400 the
// last offset in range is 1200 - 400 = 800: -8 jumps to page 2, 808 to page 0, and 799 still
// counts as page 1.
void CEmojiController::scrollViewDidScroll()
{
    const qreal x = m_Scroll->contentOffset().x();
    const int width = emojiScreenWidth();
    const int last = std::max(0, m_Dots->numberOfPages() - 1);
    // jumpTo's own setContentOffset lands here again. With no pages even offset 0 lies past the
    // end (0 > 0 - width), so without this check the jumps would never stop.
    if (m_Wrapping)
        return;
    const auto jumpTo = [&](int page) {
        m_Wrapping = true;
        m_Dots->setCurrentPage(page);
        // Switching off and on ends the running drag; otherwise the next mouse move would compute
        // the offset from the old press and undo the jump.
        m_Scroll->setScrollEnabled(false);
        m_Scroll->setContentOffset(QPointF(page * width, 0));
        m_Scroll->setScrollEnabled(true);
        m_Wrapping = false;
    };
    if (x < 0)
        jumpTo(last);
    else if (x > m_Scroll->contentSize().width() - m_Scroll->width())
        jumpTo(0);
    else if (width > 0)
        m_Dots->setCurrentPage(int(x / width));
}

void CEmojiController::selectedFacialView(const QString& text)
{
    if (m_TheDelegate)
        m_TheDelegate->selectedFacialView(text);
}
