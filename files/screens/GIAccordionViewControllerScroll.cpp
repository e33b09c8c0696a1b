// The file manager's scroll-to-top and scroll-to-bottom buttons.
#include "files/screens/GIAccordionViewController.h"

#include "appearance/CSkinManager.h"
#include "appearance/CTableJumpButtons.h"
#include "platform/widgets/TableView.h"

// May be called again: the buttons are made once, and later calls return without a new layout.
void GIAccordionViewController::createUpDownButtons()
{
    if (m_JumpButtons)
        return;
    // The row count is passed as a function, so the buttons can ask for the current number after
    // the list changes. It captures this and must not be called once the screen is gone.
    m_JumpButtons = new CTableJumpButtons(m_TableView(), m_ContentViewForAllInterface(),
                                          CSkinManager::getSkinManager()->clickTextColor(),
                                          [this] { return currentRowCount(); });
    layoutUpDownButtons();
}

void GIAccordionViewController::layoutUpDownButtons()
{
    // Left of the rows' detail buttons.
    if (m_JumpButtons)
        m_JumpButtons->placeFromRight(64);
}

platform::Button* GIAccordionViewController::btUp() const
{
    // Null until createUpDownButtons has run, so callers must check.
    return m_JumpButtons ? m_JumpButtons->up() : nullptr;
}

platform::Button* GIAccordionViewController::btDown() const
{
    return m_JumpButtons ? m_JumpButtons->down() : nullptr;
}

void GIAccordionViewController::delayDoCheckUpOrDownButtonShow()
{
    // Does nothing before the buttons exist, so it can be called at any stage of building the
    // screen.
    if (m_JumpButtons)
        m_JumpButtons->delayCheck();
}

void GIAccordionViewController::checkUpOrDownButtonShow()
{
    if (m_JumpButtons)
        m_JumpButtons->check();
}

void GIAccordionViewController::onUp()
{
    if (m_JumpButtons)
        m_JumpButtons->onUp();
}

void GIAccordionViewController::onDown()
{
    if (m_JumpButtons)
        m_JumpButtons->onDown();
}
