#pragma once
#include <QWidget>

// A clear view of the main screen's size that swallows every touch laid
// over a screen while nothing may be touched. One per process.
class CTopView : public QWidget {
    Q_OBJECT
public:
    static CTopView* getTopView();
    static void cleartopView();

protected:
    explicit CTopView(QWidget* parent = nullptr);
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};
