#pragma once
#include "foundation/shell/CBaseMainController.h"

#include <QPointer>

#include <functional>

// A main tab whose screen lives in a module loaded on first use: the tab's
// frame (its bar and title) shows at once, the module is got ready (`prepare`,
// which runs its second argument once it is, without holding the main
// thread), and once the frame is painted the real screen is made and fills it.
class CLazyTabScreen : public CBaseMainController {
    Q_OBJECT
public:
    using Prepare = std::function<void(platform::ViewController* over, std::function<void()> then)>;
    CLazyTabScreen(const QString& titleKey, std::function<platform::ViewController*()> make, Prepare prepare = {},
                   QObject* parent = nullptr);

    // The real screen; null until it is made (or when it could not be).
    platform::ViewController* screen() const { return m_Screen; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void changeLanguage() override;
    void changeTextColor() override;
    // The real screen takes the swipes between tabs; two would answer one.
    void addNewGestureToViewController() override {}

private:
    void makeAfterPaint();
    void makeScreen();
    void showTitle();

    QString m_TitleKey;
    std::function<platform::ViewController*()> m_Make;
    Prepare m_Prepare;
    QPointer<platform::ViewController> m_Screen;
    bool m_Scheduled = false;
};
