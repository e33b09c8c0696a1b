/*
 * Builds the bar above the page thumbnails, places its controls and turns clicks into delegate
 * calls. A click on a segment first moves the selection and its highlight and then tells the
 * delegate, while a click on the selected segment is ignored. Selecting a segment from code
 * changes the highlight without a delegate call.
 */
#include "readers/screens/ThumbsMainToolbar.h"

#include "appearance/CSkinManager.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/widgets/Button.h"
#include "platform/core/Device.h"
#include "platform/widgets/Label.h"
#include "readers/screens/ReaderMainToolbar.h"

ThumbsMainToolbar::ThumbsMainToolbar(const QRect& frame, const QString& title, ThumbsMainToolbarDelegate* delegate,
                                     QWidget* parent)
    : UIXToolbarView(frame, parent), m_Delegate(delegate)
{
    setObjectName(QStringLiteral("thumbsMainToolbar"));
    m_Done = new platform::Button(this);
    m_Done->setObjectName(QStringLiteral("thumbsDone"));
    CSkinManager::changeButtonToNormalBorderAndText(m_Done, CLanguageManager::getGlobalValueByKey("done"));
    connect(m_Done, &QAbstractButton::clicked, this, [this] { m_Delegate->tappedInToolbar_doneButton(this, m_Done); });
    const QColor ink = CSkinManager::getSkinManager()->textColor();
    // The colour is taken by reference because it is used only while the constructor runs; the
    // click handler lives longer and so copies the index.
    auto segment = [this, &ink](const char* name, const char* icon, int index) {
        auto* b = new platform::Button(this);
        b->setObjectName(QString::fromLatin1(name));
        CSkinManager::ChangeButtonToNormalBorderAndImage_andImage(
            b, ReaderMainToolbar::readerIcon(QString::fromLatin1(icon), QSize(26, 26), ink));
        connect(b, &QAbstractButton::clicked, this, [this, index] {
            if (index == m_Segment)
                return;
            // Set before the delegate is called, so selectedSegment() already gives the new part
            // inside the callback.
            setSelectedSegment(index);
            m_Delegate->tappedInToolbar_showControl(this, index);
        });
        return b;
    };
    m_All = segment("thumbsShowAll", "thumbs", 0);
    m_Marked = segment("thumbsShowMarked", "marked", 1);
    if (platform::Device::isPad()) {
        m_Title = new platform::Label(this);
        m_Title->setAlignment(Qt::AlignCenter);
        // The title in full strength: it reads on the bar.
        CSkinManager::changeLabelTextNormalColor(m_Title, 4);
        m_Title->setText(title);
    }
    // Both segment buttons must exist by now, since this colours them.
    setSelectedSegment(0);
    layoutControls();
}

void ThumbsMainToolbar::setSelectedSegment(int segment)
{
    m_Segment = segment;
    const QColor on = CSkinManager::getSkinManager()->textColor();
    for (platform::Button* b : {m_All, m_Marked}) {
        QColor fill = on;
        // The chosen part gets the text colour at alpha 60 of 255, the other a fully transparent
        // fill.
        fill.setAlpha(b == segmentButton(segment) ? 60 : 0);
        b->setBackgroundColor(fill);
    }
}

void ThumbsMainToolbar::resizeEvent(QResizeEvent* event)
{
    UIXToolbarView::resizeEvent(event);
    layoutControls();
}

void ThumbsMainToolbar::layoutControls()
{
    const bool pad = platform::Device::isPad();
    const int h = pad ? 40 : 30 + CSkinManager::addTheHeightUseTextSizeForButton();
    // Controls are centred in the bottom 44 pixels, leaving a taller bar's upper part free: on a
    // pad, height 64 and h 40 give y = 20 + 2 = 22.
    const int y = height() - 44 + (44 - h) / 2;
    m_Done->setGeometry(8, y, pad ? 110 : 65, h);
    m_All->setGeometry(width() - 86, y, 39, h);
    m_Marked->setGeometry(width() - 47, y, 39, h);
    // The title ends at width() - 94, which leaves 8 pixels before the first segment button.
    if (m_Title)
        m_Title->setGeometry(126, height() - 42, width() - 220, 40);
}
