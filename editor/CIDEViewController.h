#pragma once
#include "platform/ViewController.h"

#include <QPointer>

// The IDE screen of the first tab: tutorials at the left, the code editor in
// the middle, the console at the right. On a pad the three stand side by
// side while "IpadAllInScreen" is on; on a phone the editor fills it.
class CIDEViewController : public platform::ViewController {
    Q_OBJECT
public:
    static CIDEViewController* getIDEController();

    void setLeftPanel(platform::ViewController* controller);
    void setRightPanel(platform::ViewController* controller);
    void setRootViewController(platform::ViewController* controller);
    platform::ViewController* leftPanel() const { return m_Left; }
    platform::ViewController* rightPanel() const { return m_Right; }
    platform::ViewController* rootViewController() const { return m_Root; }

    void loadView() override;
    void viewWillLayoutSubviews() override;

private:
    CIDEViewController() = default;
    void place(platform::ViewController* controller);

    QPointer<platform::ViewController> m_Left;
    QPointer<platform::ViewController> m_Right;
    QPointer<platform::ViewController> m_Root;
};
