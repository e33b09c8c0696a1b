/*
 * Declares a background widget that paints from the skin and reports clicks to an optional
 * delegate.
 */
#pragma once
#include <QPointer>
#include <QWidget>

class CBaseViewDelegate {
public:
    virtual ~CBaseViewDelegate() = default;
    virtual void clickOnTheView() {}
};

// The skinned background: the skin's colour, or its picture.
class CBaseView : public QWidget {
    Q_OBJECT
public:
    explicit CBaseView(QWidget* parent = nullptr);
    ~CBaseView() override;

    CBaseViewDelegate* m_BaseViewDelegate() const { return m_Delegate; }
    // The view does not own the delegate: whoever sets it must set null before the delegate is
    // destroyed.
    void setM_BaseViewDelegate(CBaseViewDelegate* d) { m_Delegate = d; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CBaseViewDelegate* m_Delegate = nullptr;
};
