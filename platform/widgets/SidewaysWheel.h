#pragma once
#include <QObject>

class QAbstractScrollArea;

namespace platform {

// Turns the mouse wheel over a row that scrolls only sideways (a strip of
// tabs or buttons) into sideways scrolling: up and down move it as left and
// right do, so an ordinary wheel reaches what lies out of sight.
class SidewaysWheel : public QObject {
    Q_OBJECT
public:
    // Once per area; the filter lives as long as the area.
    static void install(QAbstractScrollArea* area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit SidewaysWheel(QAbstractScrollArea* area);
    QAbstractScrollArea* m_Area;
};

} // namespace platform
