#pragma once

class QAbstractScrollArea;

namespace platform {

// Shows thin scroll indicators over a scroll area for about a second, then
// fades them, so a row without scroll bars tells that it scrolls. Nothing
// shows when the content fits.
void flashScrollIndicators(QAbstractScrollArea* area);
// How often the area's indicators were shown.
int scrollIndicatorFlashes(const QAbstractScrollArea* area);

} // namespace platform
