#pragma once
#include <QObject>
#include <QPoint>
#include <QPointer>

class GIAccordionViewController;
class QTimer;

// The presses on the file manager's rows, heard on the table's viewport: a
// tap on a row's expand button expands or collapses it, a tap on its icon
// opens the open-in menu, and a long press (or the desktop's right click)
// opens the row's menu. Other presses go on to the table. Owned by the
// screen.
class GIAccordionRowPresses : public QObject {
public:
    GIAccordionRowPresses(GIAccordionViewController& screen, QWidget* rowsViewport);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    GIAccordionViewController& m_Screen;
    QPointer<QWidget> m_RowsViewport;
    QTimer* m_LongPressTimer = nullptr;
    int m_PressedExpandRow = -1;
    int m_PressedIconRow = -1;
    QPoint m_PressPoint;
    bool m_LongPressFired = false;
};
