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

    // The setting is on and this kind of background shows the icons.
    bool isShowAnimation() const;
    void startTimer();
    void onTimer();
    void closeTimer();
    bool isTimerRunning() const { return m_Timer != nullptr; }
    // The falling icons on the view now.
    QList<QWidget*> fallingIcons() const;

protected:
    // A background that never shows the icons passes false.
    CBackView(QWidget* parent, bool mayShowAnimation);

private:
    const bool m_MayShowAnimation = true;
    QTimer* m_Timer = nullptr;
};
