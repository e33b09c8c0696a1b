/*
 * Makes, colours and shows a thin progress bar that the caller places and keeps; there is no state
 * here, so a skin change needs applyColors called again.
 */
#include "editor/screens/CLoadingBar.h"

#include "appearance/CSkinManager.h"

#include <QProgressBar>

QProgressBar* CLoadingBar::create(QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, 100);
    bar->setTextVisible(false);
    bar->setFixedHeight(2);
    bar->hide();
    applyColors(bar);
    return bar;
}

void CLoadingBar::applyColors(QProgressBar* bar)
{
    CSkinManager* skin = CSkinManager::getSkinManager();
    // HexArgb keeps the alpha of the skin's colours, which the default colour name would drop.
    bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; }"
                                      "QProgressBar::chunk { background: %2; }")
                           .arg(skin->specialBackColor().name(QColor::HexArgb),
                                skin->clickTextColor().name(QColor::HexArgb)));
}

void CLoadingBar::show(QProgressBar* bar, int percent)
{
    bar->setValue(percent);
    bar->show();
    // Raised on each call, so siblings added or raised since do not cover it.
    bar->raise();
}
