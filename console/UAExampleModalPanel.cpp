/*
 * Builds a titled modal panel whose content is one runner text view. The constructor sets up the
 * title bar and header and then creates the view; later layouts keep it filling the content area.
 */
#include "console/UAExampleModalPanel.h"

#include "appearance/CNoiseGradientView.h"
#include "console/CLineNumTextViewForShowText.h"
#include "console/CUseTextPopView.h"
#include "platform/Label.h"

UAExampleModalPanel* UAExampleModalPanel::createExampleModalPanel(const QRect& frame, const QString& title,
                                                                  UAModalPanelDelegate* andDelegate, QWidget* parent)
{
    auto* panel = new UAExampleModalPanel(frame, title, parent);
    // Set only after construction, so nothing the constructor does can reach the delegate.
    panel->setDelegate(andDelegate);
    return panel;
}

UAExampleModalPanel::UAExampleModalPanel(const QRect& frame, const QString& title, QWidget* parent)
    : UATitledModalPanel(frame, parent)
{
    setObjectName(QStringLiteral("UAExampleModalPanel"));
    if (titleBar())
        titleBar()->setColorComponents({0.22, 0.22, 0.22, 0.1, 0.07, 0.07, 0.07, 0.1});
    if (headerLabel())
        headerLabel()->setText(title);
    createAndAddView(frame);
}

void UAExampleModalPanel::createAndAddView(const QRect& frame)
{
    // A repeated call keeps the view made first.
    if (m_TextView)
        return;
    QWidget* content = contentView();
    m_TextView = new CLineNumTextViewForShowText(content);
    m_TextView->setObjectName(QStringLiteral("m_View"));
    m_TextView->setGeometry(QRect(QPoint(0, 0), frame.size()));
    m_TextView->setAutoCompleteViewToInputView();
    m_TextView->show();
    // Replaces the size taken from the frame with the content view's own rectangle.
    layoutSubviews();
}

void UAExampleModalPanel::layoutSubviews()
{
    UATitledModalPanel::layoutSubviews();
    if (m_TextView)
        m_TextView->setGeometry(contentView()->rect());
}

bool UAExampleModalPanel::isInseartChar() const
{
    // The selection must start at or after the output's end: with a boundary of 10, 9 gives false
    // and 10 true.
    return m_TextView && m_TextView->selectedLocation() >= CUseTextPopView::getEnterStartCopyTextLeng();
}
