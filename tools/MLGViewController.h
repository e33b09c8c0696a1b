#pragma once
#include "foundation/ui/CNotifyDelegate.h"
#include "media/screens/THCapture.h"
#include "platform/widgets/AlertController.h"
#include "platform/widgets/TileMenu.h"

#include <QObject>
#include <QPointF>
#include <QPointer>

class QWidget;
namespace platform {
class ViewController;
}

// The quick-action tiles around the floating button: rotation lock, the
// lock password page, the calculator, a screenshot into the image editor,
// sharing an image of the screen, the product's web page, play or pause,
// and screen recording. One instance for the process. While the app's lock
// screen is up the menu does not open and its tiles do nothing.
class MLGViewController : public QObject,
                          public platform::TileMenuDelegate,
                          public THCaptureDelegate,
                          public CNotifyDelegate {
    Q_OBJECT
public:
    enum Tile { RotationLock, Password, Calculator, Screenshot, ShareScreen, WebPage, PlayPause, Recording, kTileCount };

    static MLGViewController* getMLGViewController();
    static void clearMLGViewController();
    static void showMLGViewController(QWidget* view, const QPointF& andPoint,
                                      platform::ViewController* andViewController);
    // Whether a lock screen is on show in any window.
    static bool isLockScreenUp();

    QImage showLockPic() const;
    QString getPassword() const;
    void openPasswordSetController();
    void showLock();
    void afterScoreViewCloseDo();
    // The recording tile: stops a running recording, else starts one into
    // the other-files folder under the next serial name.
    void doScreenRecording();

    // The menu's questions and reports.
    int numberOfTilesInMenu(platform::TileMenu* menu) override;
    QImage imageForTile(platform::TileMenu* menu, int index) override;
    QImage backgroundImageForTile(platform::TileMenu* menu, int index) override;
    void tileMenuDidActivateTile(platform::TileMenu* menu, int index) override;

    void recordingFinished(const QString& path) override;
    void alertAction(platform::AlertController* alert, qint64 clickedButtonAtIndex) override;

    platform::TileMenu* tileController() const { return m_TileController; }
    platform::ViewController* perrentViewController() const;
    // The sheet about the last finished movie, and its file's name.
    platform::AlertController* movieSheet() const { return m_Sheet; }

    ~MLGViewController() override;

private:
    MLGViewController();
    QWidget* perrentView() const;

    platform::TileMenu* m_TileController = nullptr;
    QPointer<QObject> m_Perrent;
    QPointer<platform::AlertController> m_Sheet;
    QString m_MovieName;
};
