#pragma once
#include "foundation/shell/CAnimationViewController.h"

namespace platform {
class Label;
}

// The window's root: shown first, kept under everything; presents the main
// tab bar once it is on screen.
class CStartController : public CAnimationViewController {
    Q_OBJECT
public:
    static CStartController* createStartController();

    explicit CStartController(const QString& nibName = QStringLiteral("start"), QObject* parent = nullptr);

    void callBackFunc(QObject* object) {}
    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void showMainController();
    void viewDidAppear(bool animated) override;
    // The opening lock accepted the pattern: the tab bar comes.
    void doBackForKeyEnter() override;

private:
    QWidget* m_Logo = nullptr;
    platform::Label* m_Name = nullptr;
};
