/*
 * Covers a screen with a clear widget and sets on it a box of buttons as wide as the longest name
 * needs. initView measures, addImageView builds the framed box and a scroll area over it, and
 * initForButtons fills the scroll area's host, so the three steps depend on that order. Clicks go
 * to the delegate with the button's index, and a press and release that starts outside the box
 * asks the delegate to close the panel. The register of open menus can ask for the same through
 * askToClose.
 */
#include "appearance/CPopupPanelViewBase.h"

#include "appearance/CControlPlaces.h"
#include "appearance/CImageManager.h"
#include "appearance/CSkinManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CHardWare.h"
#include "platform/widgets/AutoResizing.h"
#include "platform/widgets/Button.h"
#include "platform/core/Device.h"
#include "platform/core/ImageRendering.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/OpenMenus.h"
#include "platform/widgets/ViewController.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QScrollArea>

#include <algorithm>
#include <cmath>

CPopupPanelViewBase::CPopupPanelViewBase(const QRect& frame, QWidget* parent) : QWidget(parent)
{
    setGeometry(frame);
    setAttribute(Qt::WA_TranslucentBackground);
    platform::AutoResizing::setMask(this, platform::AutoResizing::FlexibleAll);
}

CPopupPanelViewBase::~CPopupPanelViewBase()
{
    // When QWidget's own destructor hides the widget, this class's hideEvent can no longer be
    // reached, so the register is told here.
    platform::OpenMenus::closed(this);
    m_PopupPanelViewDelegate = nullptr;
}

void CPopupPanelViewBase::askToClose()
{
    // With no delegate to remove the panel, it hides itself.
    if (CPopupPanelViewDelegate* d = m_PopupPanelViewDelegate.get())
        d->closePopupPanelView();
    else
        hide();
}

void CPopupPanelViewBase::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The guarded pointer turns null if the panel is destroyed before the register calls back.
    QPointer<CPopupPanelViewBase> self(this);
    platform::OpenMenus::opened(this, [self] {
        if (self)
            self->askToClose();
    });
}

void CPopupPanelViewBase::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    platform::OpenMenus::closed(this);
}

QRect CPopupPanelViewBase::delegateBounds(CPopupPanelViewDelegate* delegate)
{
    // A delegate need not be a screen; the cast gives null then, as it does for a null delegate.
    platform::ViewController* screen = dynamic_cast<platform::ViewController*>(delegate);
    if (!screen)
        screen = CFunction::getNeedUseViewController();
    return screen ? screen->view()->rect() : QRect(QPoint(0, 0), platform::Device::screenSize());
}

int CPopupPanelViewBase::rowHeight()
{
    return CSkinManager::addTheHeightUseTextSizeForCell() + (platform::Device::isPhone() ? 40 : 60);
}

int CPopupPanelViewBase::rowGap()
{
    return platform::Device::isPhone() ? 10 : 20;
}

int CPopupPanelViewBase::getBodyHeight() const
{
    const int n = int(m_ButtonNames.size());
    // One gap above each row and one under the last: three rows of 50 with gaps of 10 make 190.
    return n * rowHeight() + n * rowGap() + rowGap();
}

void CPopupPanelViewBase::initView()
{
    const int extra = platform::Device::isPhone() ? 50 : 70;
    if (!m_ButtonNames.isEmpty()) {
        // The longest name sets the width, measured in the buttons' font.
        const QFontMetricsF fm(CSkinManager::fontForSizeOrType(0, font()));
        qreal longest = 0;
        for (const QString& name : std::as_const(m_ButtonNames))
            longest = std::max(longest, fm.horizontalAdvance(name));
        // On a phone a longest name of 120.4 gives a button width of 141 and a box of 191.
        m_ButtonWidth = int(std::ceil(longest)) + 20;
        m_MaxWidth = m_ButtonWidth + extra;
    }
    // A panel too narrow for that sets the width instead: on a phone, 150 gives a box of 145 and a
    // button width of 95.
    if (width() < m_MaxWidth) {
        m_MaxWidth = width() - 5;
        m_ButtonWidth = m_MaxWidth - extra;
    }
    addImageView();
    initForButtons();
}

void CPopupPanelViewBase::addImageView()
{
    const int y = int(CHardWare::safeAreaTop() + (platform::Device::isPhone() ? 37 : 42));
    const int body = getBodyHeight();
    // Rows that need more room than there is leave the box ending 50 above the panel's lower edge:
    // a panel 400 high with y 37 allows 313. In a very low panel this is negative, and the box
    // gets height 0.
    const int h = int(std::min<double>(body, height() - y - 50));
    const QRect box(getBodyImageViewStart(), y, m_MaxWidth, std::max(0, h));

    m_BackImageView = new platform::ImageView(this);
    m_BackImageView->setGeometry(box);
    m_BackImageView->setCornerRadius(5);
    m_BackImageView->setUserInteractionEnabled(true);
    // The box takes its touches: what floats over the screen keeps off it.
    CControlPlaces::markAsControl(m_BackImageView);
    // Has to follow setGeometry, as the picture is cut by the box's geometry.
    changeBackImage();
    platform::AutoResizing::setMask(m_BackImageView, getBodyImageViewAutoMask());
    m_BackImageView->show();

    m_ScrollView = new QScrollArea(this);
    m_ScrollView->setFrameShape(QFrame::NoFrame);
    m_ScrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_ScrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_ScrollView->setAttribute(Qt::WA_TranslucentBackground);
    m_ScrollView->setAutoFillBackground(false);
    m_ScrollView->viewport()->setAutoFillBackground(false);
    m_ButtonsHost = new QWidget;
    // The host keeps the full height of the rows while the scroll area shows only the part that
    // fits the box.
    m_ButtonsHost->resize(m_MaxWidth, body);
    m_ScrollView->setWidget(m_ButtonsHost);
    m_ButtonsHost->setAutoFillBackground(false);
    m_ScrollView->setGeometry(box);
    platform::AutoResizing::setMask(m_ScrollView, getBodyImageViewAutoMask());
    m_ScrollView->show();
}

void CPopupPanelViewBase::initForButtons()
{
    const int r = rowHeight();
    const int g = rowGap();
    CSkinManager* skin = CSkinManager::getSkinManager();
    const QImage icon = CImageManager::getOrCreatePubColorImage(QStringLiteral("node/tableicon.png"), true);
    int y = g;
    for (int i = 0; i < m_ButtonNames.size(); ++i) {
        auto* mark = new platform::ImageView(platform::ImageRendering::withMode(icon, platform::ImageRendering::Mode::Template),
                                             m_ButtonsHost);
        // Centres the mark, 15 high, on its row: in a row of 50 it starts 17 down.
        mark->setGeometry(17, y + (r - 15) / 2, 15, 15);
        mark->setTintColor(skin->cellPointcolor(i));

        auto* button = new platform::Button(m_ButtonsHost);
        button->setGeometry(50, y, m_ButtonWidth - 10, r);
        CSkinManager::changeButtonToNoBorderAndText(button, m_ButtonNames.at(i));
        button->setTitleAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // buttonPressed reads the index back from this property, so it holds when
        // changeTagButtonText alters the title.
        button->setProperty("tag", i);
        connect(button, &platform::Button::clicked, this, [this, button] { buttonPressed(button); });
        m_Buttons << button;

        if (i + 1 < m_ButtonNames.size()) {
            auto* line = new platform::ImageView(m_ButtonsHost);
            line->setGeometry(40, y + r, m_ButtonWidth, 1);
            line->setBackgroundColor(skin->textNoMoreImportColor());
        }
        y += r + g;
    }
}

QList<platform::Button*> CPopupPanelViewBase::buttons() const
{
    QList<platform::Button*> out;
    for (const auto& b : m_Buttons)
        out << b.data();
    return out;
}

void CPopupPanelViewBase::changeTagButtonText(int tag, const QString& andText)
{
    if (tag >= 0 && tag < m_Buttons.size() && m_Buttons.at(tag))
        m_Buttons.at(tag)->setTitle(andText);
}

void CPopupPanelViewBase::changeBackImage()
{
    if (!m_BackImageView)
        return;
    CSkinManager* skin = CSkinManager::getSkinManager();
    m_BackImageView->setBorder(2, skin->borderColor());
    // The skin's colour under the picture: the box never lets the page
    // show through, also with the picture switched on and none there, or
    // a picture with clear parts.
    m_BackImageView->setBackgroundColor(skin->backColor());
    const QImage back = skin->getBackGroundUseImage() ? skin->backImage() : QImage();
    m_BackImageView->setImage(back.isNull() ? QImage()
                                            : CFunction::getTheFrameImageDirect(back, QRectF(m_BackImageView->geometry()), 1));
}

void CPopupPanelViewBase::buttonPressed(platform::Button* button)
{
    if (CPopupPanelViewDelegate* d = m_PopupPanelViewDelegate.get())
        d->buttonClickIndex(button ? button->property("tag").toInt() : -1, button);
}

void CPopupPanelViewBase::mousePressEvent(QMouseEvent* event)
{
    // The box takes its own touches; only touches outside it close.
    m_PressedOutside = !(m_BackImageView && m_BackImageView->geometry().contains(event->position().toPoint()));
    // Accepting stops the press from passing on to the parent widget.
    event->accept();
}

void CPopupPanelViewBase::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // The press decides: one that began in the box and is let go outside leaves the panel open.
    if (!m_PressedOutside)
        return;
    // Cleared before the call, since the delegate may remove the panel in it.
    m_PressedOutside = false;
    if (CPopupPanelViewDelegate* d = m_PopupPanelViewDelegate.get())
        d->closePopupPanelView();
}

void CPopupPanelViewBase::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A resize can come before initView has made the box, as from setGeometry in the constructor.
    if (!m_BackImageView || !m_ScrollView)
        return;
    QRect box = m_BackImageView->geometry();
    const int content = getBodyHeight();
    int h = box.height();
    // A box shorter than its rows grows into the room under it: a panel 800 high, the box at y 37
    // and 900 of rows give 713. The limit after this keeps the box from being higher than its
    // rows.
    if (height() > box.y() + h && h < content)
        h = height() - box.y() - 50;
    h = std::min(h, content);
    box.setHeight(std::max(0, h));
    m_BackImageView->setGeometry(box);
    m_ScrollView->setGeometry(box);
    update();
}
