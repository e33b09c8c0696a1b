/*
 * Runs a page for drawing on a picture, with tools, colour, line width, opacity, undo and a
 * confirm button. loadView creates the widgets, viewDidLoad styles them and copies the canvas's
 * settings into the controls, and placeCanvas lays everything out again whenever the size changes.
 * Controls write straight to the canvas, which holds the drawing state, and the undo buttons are
 * refreshed from it after each step. Leaving goes through gotoBack, which asks first while there
 * is a drawing not yet handed to the delegate.
 */
#include "media/screens/ACEViewController.h"

#include "appearance/CCreateButton.h"
#include "appearance/CImageManager.h"
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "appearance/MyToolBar.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CHardWare.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/ui/CNotify.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "platform/widgets/BarButtonItem.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/NavigationBar.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QSlider>

#include <cmath>

namespace {

QString drawText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}

QImage drawImage(const QString& name)
{
    return CImageManager::getOrCreatePubImage(name, true);
}

// The sliders work in steps: width in points, opacity in hundredths.
constexpr int kDrawWidthMin = 1;
constexpr int kDrawWidthMax = 40;
// Holds the 46-high tool buttons with 3 above and 3 below.
constexpr int kDrawRowHeight = 52;
// Six buttons at a pitch of 55 after a left margin of 5: 5 + 6 × 55.
constexpr int kDrawRowContentWidth = 335;

} // namespace

ACEViewController::ACEViewController(const QString& nibName, QObject* parent) : CBaseViewController(nibName, parent)
{
}

// Stores the picture and mode on the page before returning it. They must be in place before the
// view loads, because viewDidLoad hands theImage to the canvas. Any sizeType other than ScrollMode
// means FitMode.
ACEViewController* ACEViewController::createACEViewController(ACEViewControllerDelegate* delegate,
                                                              const QImage& andImage, int sizeType)
{
    auto* page = new ACEViewController(CFunction::changeNibName(QStringLiteral("ACEViewController")));
    page->m_Delegate = delegate;
    page->theImage = andImage;
    page->m_Type = sizeType == ScrollMode ? ScrollMode : FitMode;
    return page;
}

QString ACEViewController::toolImageName(int tool)
{
    // Indexed by the canvas's tool number, so the order must follow the tool constants of
    // CDrawingCanvas.
    static const char* const names[] = {"Curve.png", "Line.png", "Rect.png", "Rectfull.png", "Ellipse.png",
                                        "ellipsefull.png"};
    return tool >= 0 && tool < 6 ? QString::fromLatin1(names[tool]) : QString();
}

// Centres the picture in the area at the largest size that keeps its proportions, enlarging small
// ones too. An 800 × 600 picture in a 400 × 600 area is limited by width: 400 × 300 at y = 150. An
// empty area or picture gives the area back.
QRect ACEViewController::fitCanvasFrame(const QRect& area, const QSize& picture)
{
    const double w = area.width();
    const double h = area.height();
    const double pw = picture.width();
    const double ph = picture.height();
    if (w <= 0 || h <= 0 || pw <= 0 || ph <= 0)
        return area;
    double cw;
    double ch;
    // Compares the shrink factors: the side needing the stronger reduction fills the area and the
    // other follows from it.
    if (ph / h < pw / w) {
        cw = w;
        ch = ph * w / pw;
    } else {
        cw = pw * h / ph;
        ch = h;
    }
    const double x = area.x() + (w - cw) / 2;
    const double y = area.y() + (h - ch) / 2;
    // Very long, thin pictures could round to 0 on one side, so each side is at least 1.
    return QRect(int(std::lround(x)), int(std::lround(y)), qMax(1, int(std::lround(cw))),
                 qMax(1, int(std::lround(ch))));
}

void ACEViewController::loadView()
{
    CBaseViewController::loadView();
    QWidget* content = m_ContentViewForAllInterface();

    m_Scroll = new QScrollArea(content);
    m_Scroll->setObjectName(QStringLiteral("drawingScrollView"));
    m_Scroll->setFrameShape(QFrame::NoFrame);
    // placeCanvas sizes the content itself, since it may have to be larger than the viewport.
    m_Scroll->setWidgetResizable(false);
    m_Scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_Scroll->viewport()->setAutoFillBackground(false);
    m_ScrollContent = new QWidget;
    m_ScrollContent->setAutoFillBackground(false);
    // The scroll area takes ownership of the content widget, which was made without a parent.
    m_Scroll->setWidget(m_ScrollContent);
    m_Canvas = new CDrawingCanvas(m_ScrollContent);
    m_Canvas->setObjectName(QStringLiteral("drawingView"));
    // The canvas reports back through drawingView, which keeps the undo buttons current.
    m_Canvas->setDelegate(this);

    m_Pin = new platform::Button(content);
    m_Pin->setObjectName(QStringLiteral("drawingScrollEnableButton"));

    m_WidthSlider = new QSlider(Qt::Horizontal, content);
    m_WidthSlider->setObjectName(QStringLiteral("lineWidthSlider"));
    m_WidthSlider->setRange(kDrawWidthMin, kDrawWidthMax);
    m_AlphaSlider = new QSlider(Qt::Horizontal, content);
    m_AlphaSlider->setObjectName(QStringLiteral("lineAlphaSlider"));
    m_AlphaSlider->setRange(0, 100);

    m_ToolBar = new QWidget(content);
    m_ToolBar->setObjectName(QStringLiteral("toolBar"));
    m_ToolBar->setAutoFillBackground(true);
    m_Sure = new platform::BarButtonItem(this);
    m_ColorItem = new platform::BarButtonItem(this);
    m_ToolItem = new platform::BarButtonItem(this);
    m_WidthItem = new platform::BarButtonItem(this);
    m_AlphaItem = new platform::BarButtonItem(this);
    m_ClearItem = new platform::BarButtonItem(this);
    m_Swatch = new platform::Button;
    m_Swatch->setObjectName(QStringLiteral("colorSwatch"));
    m_Swatch->setFixedSize(30, 30);
    m_ColorItem->setCustomView(m_Swatch);
    m_Undo = new platform::Button(m_ToolBar);
    m_Undo->setObjectName(QStringLiteral("undoButton"));
    m_Redo = new platform::Button(m_ToolBar);
    m_Redo->setObjectName(QStringLiteral("redoButton"));

    // Connected only after setRange: raising the minimum to 1 moves the slider from 0 and emits
    // valueChanged, which would overwrite the canvas's own line width.
    connect(m_WidthSlider, &QSlider::valueChanged, this, [this] { widthChange(); });
    connect(m_AlphaSlider, &QSlider::valueChanged, this, [this] { alphaChange(); });
    connect(m_Swatch, &QAbstractButton::clicked, this, [this] { clickOnTheView(); });
    connect(m_Undo, &QAbstractButton::clicked, this, [this] { undo(); });
    connect(m_Redo, &QAbstractButton::clicked, this, [this] { redo(); });
    connect(m_Pin, &QAbstractButton::clicked, this, [this] { scrollEnableButtonClick(); });
}

void ACEViewController::viewDidLoad()
{
    CBaseViewController::viewDidLoad();
    CReInterface::changeNavigationBarTitleNormal(drawText("eidtImage"), m_NavigationItem());
    CReInterface::changeBarBorderButtonItemWithImage(m_Sure, drawImage(QStringLiteral("confirm-button.png")),
                                                     [this] { sure(); });
    m_NavigationItem()->setRightBarButtonItem(m_Sure);

    CSkinManager::changeButtonToNoBorderAndImage_andTempImage(m_Undo, drawImage(QStringLiteral("btn_undo_beauty_a.png")));
    CSkinManager::changeButtonToNoBorderAndImage_andTempImage(m_Redo, drawImage(QStringLiteral("btn_redo_beauty_a.png")));
    // The starting icon is fixed to the pen, not read from the canvas; later changes come through
    // chooseTool.
    CReInterface::changeBarBorderButtonItemWithImage(m_ToolItem, drawImage(toolImageName(CDrawingCanvas::Pen)),
                                                     [this] { toolChange(); });
    CReInterface::changeInterfaceBarBorderButtonItemNormal(m_WidthItem, drawText("width"),
                                                           [this] { toggleWidthSlider(); });
    CReInterface::changeInterfaceBarBorderButtonItemNormal(m_AlphaItem, drawText("alpha"),
                                                           [this] { toggleAlphaSlider(); });
    CReInterface::changeInterfaceBarBorderButtonItemNormal(m_ClearItem, drawText("clear"), [this] { clear(); });
    m_ColorItem->setAction([this] { colorChange(); });

    auto* row = new QHBoxLayout(m_ToolBar);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(8);
    // Adding the items to the layout also makes them children of the tool bar.
    for (platform::BarButtonItem* item : {m_ColorItem, m_ToolItem, m_WidthItem, m_AlphaItem, m_ClearItem})
        row->addWidget(item->widget());
    row->addStretch(1);
    m_Undo->setFixedSize(40, 36);
    m_Redo->setFixedSize(40, 36);
    row->addWidget(m_Undo);
    row->addWidget(m_Redo);

    CSkinManager::changeButtonToNoBorderAndImage_andTempImage(m_Pin, drawImage(QStringLiteral("ding_zi_song_kai.png")));
    m_Pin->hide();
    m_WidthSlider->hide();
    m_AlphaSlider->hide();

    m_Canvas->setBackgroundImage(theImage);
    // Changing the slider calls widthChange, so the canvas gets the stepped value back: a width of
    // 2.5 would become 3, and anything above 40 would become 40.
    m_WidthSlider->setValue(int(std::lround(m_Canvas->lineWidth())));
    // Opacity 0.5 is step 50; alphaChange divides by 100 again.
    m_AlphaSlider->setValue(int(std::lround(m_Canvas->lineAlpha() * 100)));
    updateSwatch();
    updateUndoRedo();
}

void ACEViewController::viewWillAppear(bool animated)
{
    CBaseViewController::viewWillAppear(animated);
    makeToolRow();
    MyToolBar::didChangeBackImageForIOS7(m_ToolBar);
}

int ACEViewController::toolBarHeight() const
{
    return 44;
}

// Builds the row of tool buttons once; later calls return at the guard, so viewWillAppear and
// toolChange can both call it.
void ACEViewController::makeToolRow()
{
    if (m_ToolRow)
        return;
    auto* row = new QScrollArea(m_ContentViewForAllInterface());
    row->setObjectName(QStringLiteral("m_MenuBarView"));
    row->setFrameShape(QFrame::NoFrame);
    row->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    row->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    row->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    row->viewport()->setAutoFillBackground(false);
    auto* inner = new QWidget;
    inner->setAutoFillBackground(false);
    // Pen, line, ellipse outline, filled ellipse, rectangle outline, filled
    // rectangle.
    const int order[] = {CDrawingCanvas::Pen, CDrawingCanvas::Line, CDrawingCanvas::EllipseOutline,
                         CDrawingCanvas::EllipseFilled, CDrawingCanvas::RectOutline, CDrawingCanvas::RectFilled};
    int x = 5;
    // Each handler captures its tool by value, because the loop variable is gone when the button
    // is clicked.
    for (int tool : order) {
        platform::Button* b = CCreateButton::createOneMenuButton(QRect(x, 3, 50, 46), drawImage(toolImageName(tool)),
                                                                 [this, tool] { chooseTool(tool); }, inner);
        b->setObjectName(QStringLiteral("tool%1").arg(tool));
        x += 55;
    }
    row->setWidget(inner);
    m_ToolRow = row;
    m_ToolRow->hide();
    // The row was created after the earlier layout, so it needs a pass of its own to get its
    // geometry.
    placeCanvas();
}

void ACEViewController::viewWillLayoutSubviews()
{
    CBaseViewController::viewWillLayoutSubviews();
    placeCanvas();
}

// Stacks the page from the bottom up: safe-area inset, tool bar, then the tool row or a slider
// over the canvas area. With a height of 800 and an inset of 34 the bar starts at 722, the tool
// row at 670 and the sliders at 678. It runs again on each layout, so it must depend only on
// current sizes and state.
void ACEViewController::placeCanvas()
{
    QWidget* content = m_ContentViewForAllInterface();
    // Layout can be asked for before loadView has made the widgets.
    if (!content || !m_Canvas)
        return;
    const int w = content->width();
    const int h = content->height();
    const int inset = int(CHardWare::safeAreaBottom());
    const int barTop = h - toolBarHeight() - inset;
    m_ToolBar->setGeometry(0, barTop, w, toolBarHeight());
    // The row is made later than the other widgets and may not exist yet.
    if (m_ToolRow) {
        m_ToolRow->setGeometry(0, barTop - kDrawRowHeight, w, kDrawRowHeight);
        // At least the width of all six buttons, so a narrow page does not cut the last ones off
        // the content.
        if (QWidget* inner = static_cast<QScrollArea*>(m_ToolRow)->widget())
            inner->resize(qMax(w, kDrawRowContentWidth), kDrawRowHeight);
    }
    // Both sliders share one place; the toggle methods show one and hide the other.
    m_WidthSlider->setGeometry(20, barTop - 44, qMax(40, w - 40), 40);
    m_AlphaSlider->setGeometry(20, barTop - 44, qMax(40, w - 40), 40);

    const QRect area(0, 0, w, qMax(1, barTop));
    // Set before the viewport's size is read below, or the old size would be used.
    m_Scroll->setGeometry(area);
    if (m_Type == ScrollMode) {
        // In this mode the picture keeps its own size, one pixel to one widget unit; without a
        // picture the canvas fills the area.
        const QSize pic = theImage.isNull() ? area.size() : theImage.size();
        const int sw = m_Scroll->viewport()->width();
        const int sh = m_Scroll->viewport()->height();
        // A side that fits is centred and one that overflows starts at 0. A 1000 × 300 picture in
        // a 390 × 722 viewport sits at x = 0, y = 211, on content of 1000 × 722.
        const int x = pic.width() <= sw ? (sw - pic.width()) / 2 : 0;
        const int y = pic.height() <= sh ? (sh - pic.height()) / 2 : 0;
        m_ScrollContent->resize(qMax(pic.width(), sw), qMax(pic.height(), sh));
        m_Canvas->setGeometry(x, y, pic.width(), pic.height());
        m_Pin->setGeometry(sw - 50, 6, 44, 44);
        // The button is offered only when there is something to scroll. applyScrolling reads this
        // visibility, so it has to run afterwards.
        m_Pin->setVisible(pic.width() > sw || pic.height() > sh);
        m_Pin->raise();
    } else {
        m_Scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_Scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Content and viewport have the same size here, so nothing can scroll.
        m_ScrollContent->resize(area.size());
        m_Canvas->setGeometry(theImage.isNull() ? QRect(QPoint(), area.size())
                                                : fitCanvasFrame(QRect(QPoint(), area.size()), theImage.size()));
        m_Pin->hide();
    }
    applyScrolling();
}

// Gives a drag on the picture one meaning at a time: either it scrolls the view or it draws.
// Scrolling needs ScrollMode, the switch on and a picture that overflows; in every other case
// drawing is enabled.
void ACEViewController::applyScrolling()
{
    // isVisibleTo asks only about the button's own state inside its parent, so the answer also
    // holds while the page is not on screen yet.
    const bool scrolls = m_Type == ScrollMode && m_ScrollOn && m_Pin->isVisibleTo(m_Pin->parentWidget());
    if (scrolls)
        QScroller::grabGesture(m_Scroll->viewport(), QScroller::LeftMouseButtonGesture);
    else
        QScroller::ungrabGesture(m_Scroll->viewport());
    m_Canvas->setDrawingEnabled(!scrolls);
}

// Switches between scrolling and drawing on an overflowing picture. The scroll bars are disabled
// together with the drag gesture, so the picture stays put while drawing.
void ACEViewController::scrollEnableButtonClick()
{
    m_ScrollOn = !m_ScrollOn;
    CSkinManager::changeButtonToNoBorderAndImage_andTempImage(
        m_Pin, drawImage(m_ScrollOn ? QStringLiteral("ding_zi_song_kai.png") : QStringLiteral("ding_zi_ding_zhu.png")));
    m_Scroll->horizontalScrollBar()->setEnabled(m_ScrollOn);
    m_Scroll->verticalScrollBar()->setEnabled(m_ScrollOn);
    applyScrolling();
}

// Every tool choice ends here, from the row's buttons and from the single-tool methods below. The
// item's icon and its action are set by one call, so toolChange is passed again with each new
// icon.
void ACEViewController::chooseTool(int tool)
{
    m_Canvas->setDrawTool(tool);
    CReInterface::changeBarBorderButtonItemWithImage(m_ToolItem, drawImage(toolImageName(tool)),
                                                     [this] { toolChange(); });
    if (m_ToolRow)
        m_ToolRow->hide();
}

void ACEViewController::curveButtonClick() { chooseTool(CDrawingCanvas::Pen); }
void ACEViewController::lineButtonClick() { chooseTool(CDrawingCanvas::Line); }
void ACEViewController::rectButtonClick() { chooseTool(CDrawingCanvas::RectOutline); }
void ACEViewController::rectFullButtonClick() { chooseTool(CDrawingCanvas::RectFilled); }
void ACEViewController::ellipseButtonClick() { chooseTool(CDrawingCanvas::EllipseOutline); }
void ACEViewController::ellipseFullButtonClick() { chooseTool(CDrawingCanvas::EllipseFilled); }

void ACEViewController::toolChange()
{
    // Makes sure the row exists before it is used without a null check.
    makeToolRow();
    // isHidden reflects the row's own flag, not that of its parents, so the toggle works the same
    // whether or not the page is showing.
    m_ToolRow->setVisible(m_ToolRow->isHidden());
    if (m_ToolRow->isVisibleTo(m_ToolRow->parentWidget()))
        m_ToolRow->raise();
    // The row and the sliders overlap, so opening one of the three closes the others; the slider
    // toggles do the same.
    m_WidthSlider->hide();
    m_AlphaSlider->hide();
}

void ACEViewController::toggleWidthSlider()
{
    m_WidthSlider->setVisible(m_WidthSlider->isHidden());
    // Raised above the scroll area, which covers the same part of the page.
    m_WidthSlider->raise();
    m_AlphaSlider->hide();
    if (m_ToolRow)
        m_ToolRow->hide();
}

void ACEViewController::toggleAlphaSlider()
{
    m_AlphaSlider->setVisible(m_AlphaSlider->isHidden());
    m_AlphaSlider->raise();
    m_WidthSlider->hide();
    if (m_ToolRow)
        m_ToolRow->hide();
}

void ACEViewController::widthChange()
{
    m_Canvas->setLineWidth(m_WidthSlider->value());
}

void ACEViewController::alphaChange()
{
    // The slider's hundredths become a fraction: 35 gives 0.35.
    m_Canvas->setLineAlpha(m_AlphaSlider->value() / 100.0);
}

void ACEViewController::colorChange()
{
    // The chooser starts from the colour in use.
    CUseOpForPubFuncs::showChooseColorController(this, this, m_Canvas->lineColor());
}

void ACEViewController::sureChooseColor(const QColor& color)
{
    // An invalid colour leaves the current one in place.
    if (!color.isValid())
        return;
    m_Canvas->setLineColor(color);
    updateSwatch();
}

void ACEViewController::updateSwatch()
{
    // Reads the colour back from the canvas, so the swatch shows what will really be drawn.
    m_Swatch->setBackgroundColor(m_Canvas->lineColor());
    m_Swatch->setBorder(1, CSkinManager::getSkinManager()->clickTextColor(), 4);
}

void ACEViewController::undo()
{
    m_Canvas->undoLatestStep();
    // One step can change both buttons, so both are refreshed together; redo and clear do the
    // same.
    updateUndoRedo();
}

void ACEViewController::redo()
{
    m_Canvas->redoLatestStep();
    updateUndoRedo();
}

void ACEViewController::clear()
{
    m_Canvas->clear();
    updateUndoRedo();
}

// Canvas callback. Neither argument is needed, because the undo state is read from the canvas
// itself.
void ACEViewController::drawingView(CDrawingCanvas*, int)
{
    updateUndoRedo();
}

void ACEViewController::updateUndoRedo()
{
    m_Undo->setEnabled(m_Canvas->canUndo());
    m_Redo->setEnabled(m_Canvas->canRedo());
}

void ACEViewController::sure()
{
    // Set before the delegate is called: it may close the page from inside the call, and gotoBack
    // must then find nothing unsaved.
    m_Handed = true;
    if (m_Delegate)
        m_Delegate->imageDrawProcessDone(m_Canvas->image(), m_Canvas->strokes());
}

// Something to undo counts as a drawing, so a page whose strokes have all been undone closes
// without a question. The canvas is null until loadView has run.
bool ACEViewController::hasUnsavedDrawing() const
{
    return !m_Handed && m_Canvas && m_Canvas->canUndo();
}

// Leaves at once when nothing would be lost; otherwise it shows the question and returns, and
// alertAction finishes the job. A page already being removed is not held up by a question.
void ACEViewController::gotoBack()
{
    if (hasUnsavedDrawing() && !isBeingRemoved()) {
        CNotify::notifyWithSaveDontSaveOrCancel(drawText("isKeepPictureEdit"), this);
        return;
    }
    CBaseViewController::gotoBack();
}

// Receives the answer: 0 hands the drawing over, 2 stays, and anything else leaves without it.
// Without a delegate, 0 also just leaves, as nobody can take the picture.
void ACEViewController::alertAction(platform::AlertController*, qint64 clickedButtonAtIndex)
{
    if (clickedButtonAtIndex == 2)
        return; // Cancel: the drawing stays
    if (clickedButtonAtIndex == 0 && m_Delegate) {
        // The delegate closes the page.
        sure();
        return;
    }
    // Marks the drawing as settled so that hasUnsavedDrawing is false from here on. The base
    // method is called directly, which passes by the question in gotoBack.
    m_Handed = true;
    CBaseViewController::gotoBack();
}
