/*
 * Builds the panel that shows a run's text and takes typing in one text view. The constructor
 * titles it, ties the code-key row to the text view and lays it out; each later layout stretches
 * the text view over the content area. The answer to whether a character may be inserted comes
 * from comparing the selection with a start length kept by the runner.
 */
#include "console/screens/UAExampleModalPanel.h"

#include "appearance/CNoiseGradientView.h"
#include "console/screens/CLineNumTextViewForShowText.h"
#include "console/screens/CUseTextPopView.h"
#include "editor/text/CUITextViewHighlighting.h"
#include "editor/text/KOKeyboardRow.h"
#include "foundation/engine/CGlobals.h"
#include "platform/widgets/Label.h"

UAExampleModalPanel* UAExampleModalPanel::createExampleModalPanel(const QRect& frame, const QString& title,
                                                                  UAModalPanelDelegate* andDelegate, QWidget* parent)
{
    return new UAExampleModalPanel(frame, title, andDelegate, parent);
}

UAExampleModalPanel::UAExampleModalPanel(const QRect& frame, const QString& title, UAModalPanelDelegate* andDelegate,
                                         QWidget* parent)
    : UATitledModalPanel(frame, parent), m_TextView(new CLineNumTextViewForShowText(contentView()))
{
    setObjectName(QStringLiteral("UAExampleModalPanel"));
    setDelegate(andDelegate);
    if (titleBar())
        titleBar()->setColorComponents({0.22, 0.22, 0.22, 0.1, 0.07, 0.07, 0.07, 0.1});
    if (headerLabel())
        headerLabel()->setText(title);
    m_TextView->setObjectName(QStringLiteral("m_View"));
    KOKeyboardRow::applyToTextViewForEditCode(m_TextView->getTextView(), this);
    m_TextView->setAutoCompleteViewToInputView();
    if (!CGlobals::getGlobals()->getIsUseKOKeyboard())
        m_TextView->getTextView()->hiddeenInputAccessView();
    m_TextView->show();
    layoutSubviews();
}

void UAExampleModalPanel::layoutSubviews()
{
    UATitledModalPanel::layoutSubviews();
    m_TextView->setGeometry(contentView()->rect());
}

std::optional<bool> UAExampleModalPanel::isInseartChar() const
{
    // A selection exactly at the start length already counts as insertable: with a length of 120,
    // location 120 gives true and 119 gives false.
    return m_TextView->selectedLocation() >= CUseTextPopView::getEnterStartCopyTextLeng();
}
