/*
 * Applies the skin's bordered style at construction; the null text keeps the title.
 */
#include "appearance/CSelfButton.h"

#include "appearance/CSkinManager.h"

CSelfButton::CSelfButton(QWidget* parent) : platform::Button(parent)
{
    CSkinManager::changeButtonToNormalBorderAndText(this, QString());
}
