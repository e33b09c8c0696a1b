/*
 * Wraps a panel in a frameless, transparent scroll area made as a child of the content widget.
 */
#include "foundation/shell/CPanelScrollView.h"

#include <QScrollArea>

QScrollArea* createPanelScrollView(QWidget* content, QWidget* panel)
{
    auto* scroll = new QScrollArea(content);
    scroll->setFrameShape(QFrame::NoFrame);
    // With true the scroll area would resize the panel itself.
    scroll->setWidgetResizable(false);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, #qt_scrollarea_viewport, #qt_scrollarea_viewport > QWidget { background: transparent; }"));
    // The scroll area owns the panel from here on.
    scroll->setWidget(panel);
    return scroll;
}
