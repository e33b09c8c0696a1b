#pragma once
#include "foundation/shell/CBaseViewControllerForAdShow.h"
#include "foundation/shell/CChooseColorControllerDelegate.h"

#include <QColor>
#include <QDateTime>

#include <functional>

class DDClockView;
class MTIBulbView;
class QTimer;
namespace platform {
class BarButtonItem;
}

// The clock page: the time as a row of light bulbs ("HH:mm:ss" in the
// digit colour of the settings) and as an analogue clock, ticking four
// times a second while the page is open. The bar's colour button chooses
// the digit colour, which is kept in the settings.
class CClockController : public CBaseViewControllerForAdShow, public CChooseColorControllerDelegate {
    Q_OBJECT
public:
    // Where the page reads the time (tests set their own).
    using Clock = std::function<QDateTime()>;

    static CClockController* createClockController();
    explicit CClockController(const QString& nibName = QStringLiteral("CClockController"), QObject* parent = nullptr);
    ~CClockController() override;

    void setClock(Clock clock);

    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void changeBulbViewColor();
    void startTimer();
    void tick();
    void stopTimer();
    void sureChooseColor(const QColor& color) override;
    void changeColor();
    void gotoBackDoSomething() override;

    MTIBulbView* bulbView() const { return m_BulbView; }
    DDClockView* m_DDClockView() const { return m_Clock; }
    platform::BarButtonItem* m_ChangeColorButtonItem() const { return m_ColorItem; }
    QTimer* m_Timer() const { return m_TheTimer; }
    QColor m_ShowColor() const { return m_Color; }

private:
    MTIBulbView* m_BulbView = nullptr;
    platform::BarButtonItem* m_ColorItem = nullptr;
    DDClockView* m_Clock = nullptr;
    QTimer* m_TheTimer = nullptr;
    QColor m_Color;
    Clock m_Now;
};
