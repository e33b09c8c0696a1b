#pragma once
#include <QWidget>

class CJustUseForBackViewDelegate {
public:
    virtual ~CJustUseForBackViewDelegate() = default;
    virtual void clickOnTheView() {}
};

// A plain view that tells its delegate when a touch ends on it.
class CJustUseForBackView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    CJustUseForBackViewDelegate* theJustUseForBackViewDelegate = nullptr;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};
