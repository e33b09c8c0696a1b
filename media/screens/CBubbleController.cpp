/*
 * Lets the user place speech bubbles on a picture and style them, then hands out a snapshot. The
 * order of m_Bubbles carries the selection: the last live entry is the current bubble, and adding
 * or touching one moves it there. The menu row's buttons act on that bubble, either directly or
 * through a menu, colour or font chooser whose answer comes back to this object later, so the
 * answer looks the current bubble up again. Layout passes and the first appearance both end in
 * placePictureView, which creates the picture view and the first bubble once and otherwise only
 * repositions things.
 */
#include "media/screens/CBubbleController.h"

#include "appearance/CCreateButton.h"
#include "appearance/CImageManager.h"
#include "appearance/CReInterface.h"
#include "appearance/CRemoveSuperGestureScrollView.h"
#include "appearance/FPPopoverController.h"
#include "editor/text/CUITextView.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CHardWare.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "platform/widgets/BarButtonItem.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/NavigationBar.h"

#include <QPalette>

#include <cmath>

namespace {

QString bubbleText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}

// Room for the seven buttons of makeMenuBar: they start at 10 and step by 70, so the last spans
// 430 to 490, and 10 remain as margin. Another button needs a larger value.
constexpr int kBubbleRowContentWidth = 500;

} // namespace

CBubbleController::CBubbleController(const QString& nibName, QObject* parent) : CBaseViewController(nibName, parent)
{
}

CBubbleController* CBubbleController::createBubbleController(const QImage& image,
                                                             CBubbleControllerDelegate* andDelegate)
{
    auto* page = new CBubbleController(CFunction::changeNibName(QStringLiteral("CBubbleController")));
    page->m_EditBeginImage = image;
    page->m_Delegate = andDelegate;
    return page;
}

// For a free area of 400 x 600, a 300 x 200 picture keeps its size, 600 x 1200 is fitted by height
// to 300 x 600, and 1200 x 800 would be 900 wide at full height, so it is fitted by width to 400 x
// 266.7. A picture narrower than 100 or lower than 160 gets the whole area; this also catches a
// null picture, whose zero height would otherwise be a divisor below.
QSizeF CBubbleController::pictureViewSize(const QSizeF& picture, const QSizeF& free)
{
    const double pw = picture.width();
    const double ph = picture.height();
    if (pw < 100 || ph < 160)
        return free;
    if (pw <= free.width() && ph <= free.height())
        return picture;
    const double w = std::floor(pw * free.height() / ph);
    const double h = std::floor(free.height());
    if (w <= free.width())
        return QSizeF(w, h);
    return QSizeF(free.width(), ph * free.width() / pw);
}

void CBubbleController::viewDidLoad()
{
    CBaseViewController::viewDidLoad();
    CReInterface::changeNavigationBarTitleNormal(bubbleText("bubble"), m_NavigationItem());
    m_Operation = new platform::BarButtonItem(this);
    CReInterface::changeBarBorderButtonItemWithImage(
        m_Operation, CImageManager::getOrCreatePubImage(QStringLiteral("confirm-button.png"), true),
        [this] { cutDone(); });
    m_NavigationItem()->setRightBarButtonItem(m_Operation);
}

// The buttons occupy 4 to 48 of the upper 52 pixels, which leaves the safe area below them empty.
int CBubbleController::menuBarHeight() const
{
    return int(CHardWare::safeAreaBottom() + 52);
}

void CBubbleController::viewDidAppear(bool animated)
{
    CBaseViewController::viewDidAppear(animated);
    makeMenuBar();
}

void CBubbleController::makeMenuBar()
{
    // The page can appear more than once; the row is built the first time.
    if (m_MenuBar)
        return;
    QWidget* content = m_ContentViewForAllInterface();
    m_MenuBar = new CRemoveSuperGestureScrollView(content);
    m_MenuBar->setObjectName(QStringLiteral("m_MenuBarView"));
    m_MenuBar->setFrameShape(QFrame::NoFrame);
    m_MenuBar->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_MenuBar->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_MenuBar->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_MenuBar->viewport()->setAutoFillBackground(false);
    auto* inner = new QWidget;
    inner->setAutoFillBackground(false);
    const struct {
        const char* image;
        void (CBubbleController::*action)();
    } buttons[] = {
        {"bubble_add_one.png", &CBubbleController::addButtonClick},
        {"bubble_sub_one.png", &CBubbleController::subButtonClick},
        {"bubble_type_choose.png", &CBubbleController::typeButtonClick},
        {"bubble_border_palette.png", &CBubbleController::paletteButtonClick},
        {"bubble_back_palette.png", &CBubbleController::backPaletteButtonClick},
        {"bubble_text_font.png", &CBubbleController::textButtonClick},
        {"bubble_text_palette.png", &CBubbleController::textColorButtonClick},
    };
    // The order of the table is the order of m_Buttons, and typeButtonClick finds its button there
    // by index 2.
    int x = 10;
    for (const auto& b : buttons) {
        // Copied out of the table because the click handler outlives this local array.
        const auto action = b.action;
        platform::Button* button = CCreateButton::createOneMenuButton(
            QRect(x, 4, 60, 44), CImageManager::getOrCreatePubImage(QString::fromLatin1(b.image), true),
            [this, action] { (this->*action)(); }, inner);
        button->setObjectName(QString::fromLatin1(b.image).section(QLatin1Char('.'), 0, 0));
        m_Buttons.append(button);
        x += 70;
    }
    // The scroll area takes ownership of inner, which was created without a parent.
    m_MenuBar->setWidget(inner);
    m_MenuBar->show();
    placePictureView();
}

void CBubbleController::viewWillLayoutSubviews()
{
    CBaseViewController::viewWillLayoutSubviews();
    placePictureView();
}

void CBubbleController::placePictureView()
{
    QWidget* content = m_ContentViewForAllInterface();
    if (!content)
        return;
    const int w = content->width();
    const int rowH = menuBarHeight();
    // At least 1, so that a content view lower than the menu row still gives a positive free
    // height.
    const QSizeF free(w, qMax(1, content->height() - rowH));
    if (m_MenuBar) {
        m_MenuBar->setGeometry(0, content->height() - rowH, w, rowH);
        if (QWidget* inner = m_MenuBar->widget())
            inner->resize(qMax(w, kBubbleRowContentWidth), rowH);
    }
    if (!m_Image) {
        m_Image = new platform::ImageView(m_EditBeginImage, content);
        m_Image->setObjectName(QStringLiteral("m_ImageView"));
        m_Image->setContentMode(platform::ImageView::ContentMode::ScaleAspectFit);
        m_Image->setUserInteractionEnabled(true);
        m_Image->show();
    }
    const QSizeF size = pictureViewSize(QSizeF(m_EditBeginImage.size()), free);
    const QPointF centre(w / 2.0, (free.height() + 1) / 2);
    m_Image->setGeometry(QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(),
                                size.height())
                             .toRect());
    // Bubbles are laid over the whole picture view, so they follow its size at each layout.
    for (LVBubbleView* b : bubbleViews())
        b->setGeometry(m_Image->rect());
    // Comes after the picture view has its geometry, since a new bubble takes its rectangle from
    // it. The flag is set once and stays set, so a user who removes the last bubble does not get a
    // new one at the next layout.
    if (!m_isViewDidAppearAddLVView) {
        m_isViewDidAppearAddLVView = true;
        addOneBubbleView();
    }
}

QList<LVBubbleView*> CBubbleController::bubbleViews() const
{
    QList<LVBubbleView*> out;
    // The guarded pointers turn null when a bubble is destroyed elsewhere; such entries are
    // skipped.
    for (const QPointer<LVBubbleView>& b : m_Bubbles)
        if (b)
            out.append(b);
    return out;
}

LVBubbleView* CBubbleController::bubbleView() const
{
    const QList<LVBubbleView*> all = bubbleViews();
    return all.isEmpty() ? nullptr : all.last();
}

void CBubbleController::addOneBubbleView()
{
    if (!m_Image)
        return;
    LVBubbleView* b = LVBubbleView::createBubbleView(this, m_Image->rect(), m_Image);
    b->show();
    m_Bubbles.append(b);
}

void CBubbleController::addButtonClick()
{
    addOneBubbleView();
}

// Removes the current bubble, and the one before it in the list becomes current. With no bubble
// left the style buttons do nothing.
void CBubbleController::subButtonClick()
{
    LVBubbleView* b = bubbleView();
    if (!b)
        return;
    m_Bubbles.removeAll(b);
    delete b;
}

// With A, B, C in the list, touching A gives B, C, A: A is now the one to be styled or removed,
// and C follows it. A view that is not in the list is ignored.
void CBubbleController::selectBubbleView(LVBubbleView* view)
{
    if (!m_Bubbles.contains(view))
        return;
    m_Bubbles.removeAll(view);
    m_Bubbles.append(view);
    view->raiseAll();
}

void CBubbleController::typeButtonClick()
{
    if (!bubbleView())
        return;
    QWidget* sender = m_Buttons.value(2);
    FPPopoverController::createPopoverControlerAndShowForMenu(
        {bubbleText("ellipse"), bubbleText("thought"), bubbleText("shout")}, sender, this);
}

void CBubbleController::chooseOneMenuName(const QString& name)
{
    LVBubbleView* b = bubbleView();
    if (!b)
        return;
    // The menu answers with the translated label, so this list must match the one in
    // typeButtonClick. The position becomes the bubbleType: 0 ellipse, 1 thought, 2 shout.
    const QStringList names = {bubbleText("ellipse"), bubbleText("thought"), bubbleText("shout")};
    const qsizetype type = names.indexOf(name);
    if (type < 0)
        return;
    b->bubbleType = quint64(type);
    b->redraw();
}

void CBubbleController::paletteButtonClick()
{
    if (LVBubbleView* b = bubbleView()) {
        // Remembered for sureChooseColor, which receives a colour without its purpose: 1 is the
        // border, 2 the fill, 3 the text.
        m_ChooseColorType = 1;
        CUseOpForPubFuncs::showChooseColorController(this, this, b->borderColor);
    }
}

void CBubbleController::backPaletteButtonClick()
{
    if (LVBubbleView* b = bubbleView()) {
        m_ChooseColorType = 2;
        CUseOpForPubFuncs::showChooseColorController(this, this, b->backColor);
    }
}

void CBubbleController::textColorButtonClick()
{
    if (LVBubbleView* b = bubbleView()) {
        m_ChooseColorType = 3;
        CUseOpForPubFuncs::showChooseColorController(
            this, this, b->textBubbleView()->textView()->palette().color(QPalette::Text));
    }
}

void CBubbleController::sureChooseColor(const QColor& color)
{
    LVBubbleView* b = bubbleView();
    if (!b || !color.isValid())
        return;
    switch (m_ChooseColorType) {
    case 1:
        b->borderColor = color;
        b->redraw();
        break;
    case 2:
        b->backColor = color;
        b->redraw();
        break;
    case 3: {
        CUITextView* tv = b->textBubbleView()->textView();
        QPalette pal = tv->palette();
        pal.setColor(QPalette::Text, color);
        tv->setPalette(pal);
        break;
    }
    default:
        break;
    }
}

void CBubbleController::textButtonClick()
{
    if (!bubbleView())
        return;
    CUseOpForPubFuncs::showFontController(this, this);
}

QString CBubbleController::getFontName()
{
    LVBubbleView* b = bubbleView();
    return b ? b->textBubbleView()->textView()->font().family() : QString();
}

int CBubbleController::getFontSize()
{
    LVBubbleView* b = bubbleView();
    if (!b)
        return 14;
    // The text views are sized in pixels, which stand for points here.
    const QFont f = b->textBubbleView()->textView()->font();
    // QFont reports a pixel size of -1 when it was set in points; the point size is then used, cut
    // to a whole number (12.5 gives 12).
    return f.pixelSize() > 0 ? f.pixelSize() : int(f.pointSizeF());
}

// An empty name or a size of 0 or less leaves that part of the font as it is. textDidChange runs
// last, when the text view already has the new font.
void CBubbleController::changeTextFont(const QString& fontName, int fontSize)
{
    LVBubbleView* b = bubbleView();
    if (!b)
        return;
    CUITextView* tv = b->textBubbleView()->textView();
    QFont f = tv->font();
    if (!fontName.isEmpty())
        f.setFamily(fontName);
    if (fontSize > 0)
        f.setPixelSize(fontSize);
    tv->setFont(f);
    b->textBubbleView()->textDidChange();
}

void CBubbleController::cutDone()
{
    // No caret in the picture.
    for (LVBubbleView* b : bubbleViews())
        b->textBubbleView()->endEditing();
    // Taking the picture view alone keeps the menu row out of the snapshot. The page goes back
    // even when there is no delegate.
    if (m_Delegate && m_Image)
        m_Delegate->imageBubbleDone(CFunction::getViewImageGood(m_Image));
    gotoBack();
}
