/*
 * A clickable section header with a title and an arrow button, whose selected state is the view's
 * only record of whether the section is open. A release inside the view flips that state and
 * reports it to the delegate with the section index. The 35 and 45 pixel sizes recur in the
 * button, the title and the separator, so they have to change together.
 */
#include "appearance/CExpandSectionView.h"

#include "appearance/CImageManager.h"
#include "appearance/CSkinManager.h"
#include "platform/widgets/Button.h"
#include "platform/core/Device.h"
#include "platform/widgets/Label.h"

#include <QMouseEvent>
#include <QPainter>

CExpandSectionView* CExpandSectionView::createExpandSectionView(const QRect& frame, const QString& title, long section,
                                                                bool opened, CExpandTableViewDelegate* delegate)
{
    return new CExpandSectionView(frame, title, section, opened, delegate);
}

CExpandSectionView::CExpandSectionView(const QRect& frame, const QString& title, long section, bool opened,
                                       CExpandTableViewDelegate* delegate, QWidget* parent)
    : QWidget(parent), m_SectionIndex(section), m_Delegate(delegate)
{
    setGeometry(frame);
    m_Title = new platform::Label(this);
    CSkinManager::changeLabelTextNormalColor(m_Title, 2);
    m_Title->setText(title);
    m_Title->setBackgroundColor(Qt::transparent);
    m_Disclosure = new platform::Button(this);
    const int side = platform::Device::isPad() ? 45 : 35;
    m_Disclosure->setGeometry(0, 0, side, side);
    m_Disclosure->setImage(CImageManager::getOrCreatePubColorImage(QStringLiteral("node/carat-open.png"), false));
    m_Disclosure->setImage(CImageManager::getOrCreatePubColorImage(QStringLiteral("node/carat.png"), false),
                           platform::Button::Selected);
    m_Disclosure->setTintColor(CSkinManager::getSkinManager()->clickTextColor());
    // Lets clicks on the arrow fall through to this view, so they toggle the section through
    // mouseReleaseEvent() like clicks elsewhere on the header.
    m_Disclosure->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Sets the starting state directly rather than through toggleAction(), so the delegate is not
    // called during construction.
    m_Disclosure->setSelected(opened);
}

void CExpandSectionView::resizeEvent(QResizeEvent*)
{
    // The title starts to the right of the arrow; a view narrower than 35 gives it width 0 instead
    // of a negative one.
    m_Title->setGeometry(35, 0, qMax(0, width() - 35), platform::Device::isPad() ? 45 : 35);
}

void CExpandSectionView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    CSkinManager* skin = CSkinManager::getSkinManager();
    p.fillRect(rect(), skin->textNoMoreImportColor());
    // A one-pixel line on the last row of the nominal height: y = 34 for 35, y = 44 for 45. It
    // does not follow height().
    p.fillRect(QRect(0, platform::Device::isPad() ? 44 : 34, width(), 1), skin->textNoImportColor());
}

void CExpandSectionView::mouseReleaseEvent(QMouseEvent* event)
{
    // Dragging out of the header before letting go cancels the click.
    if (rect().contains(event->position().toPoint()))
        toggleAction();
}

void CExpandSectionView::toggleAction()
{
    // The flip comes first, so the test below reads the new state: an open header becomes
    // unselected and reports closed. Without a delegate the arrow still changes.
    m_Disclosure->setSelected(!m_Disclosure->isSelected());
    if (!m_Delegate)
        return;
    if (m_Disclosure->isSelected())
        m_Delegate->sectionHeaderView_sectionOpened(this, m_SectionIndex);
    else
        m_Delegate->sectionHeaderView_sectionClosed(this, m_SectionIndex);
}
