#pragma once
#include "appearance/FPPopoverController.h"
#include "console/screens/CConsoleController.h"

#include <QPointer>

// The console screen the app makes: adds the console-type menu on the
// title and the re-run of the last code.
class CConsoleControllerForRunOnceCode : public CConsoleController, public FPPopoverControllerDelegate {
    Q_OBJECT
public:
    explicit CConsoleControllerForRunOnceCode(QObject* parent = nullptr);
    ~CConsoleControllerForRunOnceCode() override;

    void askMeToShowText(const QString& code, const QString& fullPath) override;
    void startConsoleScriptRun(const QString& code, const QString& path);
    void clearConsoleScriptRun();
    void reset() override;
    void clickTitle() override;
    // The console-type menu: a popover under the title; its choice comes by
    // its shown text.
    void chooseOneMenuName(const QString& name) override;
    void popoverControllerDidDismissPopoverForFP(FPPopoverController* popoverController) override;
    FPPopoverController* typeMenu() const { return m_TypeMenu; }
    void viewDidLoad() override;

    QString m_ReRunCopyCode() const { return m_ReRunCode; }
    QString m_ReRunCopyPath() const { return m_ReRunPath; }

protected:
    void changeTitleName() override;

private:
    QPointer<FPPopoverController> m_TypeMenu;
    QString m_ReRunCode;
    QString m_ReRunPath;
};
