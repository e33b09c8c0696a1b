#pragma once

class QAbstractScrollArea;
class QColor;

namespace platform {

// Shows thin scroll indicators over a scroll area for about a second, then
// fades them, so a row without scroll bars tells that it scrolls. Nothing
// shows when the content fits.
void flashScrollIndicators(QAbstractScrollArea* area);
// How often the area's indicators were shown.
int scrollIndicatorFlashes(const QAbstractScrollArea* area);

// Keeps a sign at each side of a sideways scrolling row that has more
// beyond it: the row fades into `back` under an arrow in `mark`. A click on
// a sign scrolls the row towards it by most of a page. Calling it again
// changes the colours.
void showScrollEdgeHints(QAbstractScrollArea* area, const QColor& back, const QColor& mark);

} // namespace platform
