#pragma once
class QScrollArea;
class QWidget;

// A clear scroll view filling `content`, holding `panel` (which the page
// sizes). A short screen still scrolls by wheel or drag; the desktop's
// scroll bars stay off.
QScrollArea* createPanelScrollView(QWidget* content, QWidget* panel);
