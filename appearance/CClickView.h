#pragma once
#include <QWidget>

class CClickViewDelegate {
public:
    virtual ~CClickViewDelegate() = default;
    virtual void clickOnTheClickView() {}
};

// A view that tells its delegate about a touch that ends on it.
class CClickView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    CClickViewDelegate* m_ClickViewDelegate = nullptr;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};
