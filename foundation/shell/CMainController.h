#pragma once
#include "foundation/shell/CBaseTheMainController.h"

#include <QMap>
#include <QPointer>
#include <QStringList>

// The main tab bar: the IDE, the settings screen, the web browser and the
// nearby-friends screen, in the order the settings keep. Its tabs are those
// of the screen registry (CScreenRegistry), made when its view loads.
class CMainController : public CBaseTheMainController {
    Q_OBJECT
public:
    static CMainController* createMainController();

    explicit CMainController(const QString& nibName = {}, QObject* parent = nullptr);

    virtual void changeLanguage();
    void loadView() override;
    void viewDidLoad() override;
    void showOpenUrl();
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    // Rebuilds the tabs from the stored order; names that match no created
    // screen are skipped.
    void changeControllers();
    void didReceiveMemoryWarning() {}

    // The screen of a tab name, when that screen exists.
    platform::ViewController* screenForTabName(const QString& name) const;

private:
    QMap<QString, QPointer<platform::ViewController>> m_TabScreens;
};
