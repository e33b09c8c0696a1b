#pragma once
#include "console/CConsoleController.h"
#include "platform/AlertController.h"

#include <QStringList>

// The console screen the app makes: adds the console-type menu on the
// title and the re-run of the last code.
class CConsoleControllerForRunOnceCode : public CConsoleController {
    Q_OBJECT
public:
    explicit CConsoleControllerForRunOnceCode(QObject* parent = nullptr);

    void askMeToShowText(const QString& code, const QString& fullPath) override;
    void startConsoleScriptRun(const QString& code, const QString& path);
    void clearConsoleScriptRun();
    void reset() override;
    void clickTitle() override;
    // The console-type menu's choice, by its shown text.
    void chooseOneMenuName(const QString& name);
    void viewDidLoad() override;
    void alertAction(platform::AlertController* alert, qint64 clickedButtonAtIndex) override;

    QString m_ReRunCopyCode() const { return m_ReRunCode; }
    QString m_ReRunCopyPath() const { return m_ReRunPath; }

protected:
    void changeTitleName() override;

private:
    QPointer<platform::AlertController> m_TypeMenu;
    QStringList m_TypeMenuNames;
    QString m_ReRunCode;
    QString m_ReRunPath;
};
