#pragma once
#include "appearance/CBaseView.h"

class QTimer;

// The root view of every screen: the skinned background with, when the
// setting is on, small icons falling down it (one a second).
class CBackView : public CBaseView {
    Q_OBJECT
public:
    explicit CBackView(QWidget* parent = nullptr);
    ~CBackView() override;

    virtual bool isShowAnimation() const;
    void startTimer();
    void onTimer();
    void closeTimer();
    bool isTimerRunning() const { return m_Timer != nullptr; }
    // The falling icons on the view now.
    QList<QWidget*> fallingIcons() const;

private:
    QTimer* m_Timer = nullptr;
};
