#pragma once
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QString>

class QWidget;

namespace platform {

class Button;
class TileMenu;

// What a tile menu asks its owner, and what it tells it.
class TileMenuDelegate {
public:
    virtual ~TileMenuDelegate() = default;
    virtual int numberOfTilesInMenu(TileMenu* menu) = 0;
    virtual QImage imageForTile(TileMenu* menu, int index) = 0;
    virtual QString labelForTile(TileMenu*, int) { return QString(); }
    virtual QString descriptionForTile(TileMenu*, int) { return QString(); }
    virtual QImage backgroundImageForTile(TileMenu*, int) { return QImage(); }
    virtual bool isTileEnabled(TileMenu*, int) { return true; }
    virtual void tileMenuDidActivateTile(TileMenu* menu, int index) { (void)menu, (void)index; }
    virtual void tileMenuDidDismiss(TileMenu* menu) { (void)menu; }
};

// Square tiles popped up on a ring around a point of a view, over a dimmed
// backdrop. A tap on a tile activates it; a tap beside the tiles or Escape
// dismisses the menu. The delegate is asked for the tiles each time the menu
// pops up.
class TileMenu : public QObject {
    Q_OBJECT
public:
    static constexpr int kTileSide = 64;
    static constexpr int kGap = 12;

    explicit TileMenu(TileMenuDelegate* delegate, QObject* parent = nullptr);
    ~TileMenu() override;

    // Whether the menu closes itself after a tile was activated (default yes).
    void setDismissAfterTileActivated(bool on) { m_DismissAfterActivate = on; }
    void show(QWidget* view, const QPointF& centre);
    // Closes the menu (at once without animation, else after a short fade)
    // and tells the delegate.
    void dismiss(bool animated);
    bool isShowing() const;

    // The backdrop over the view and the tiles in it (while showing).
    QWidget* menuView() const { return m_Backdrop; }
    QList<Button*> tiles() const { return m_Tiles; }

    // The tiles' frames for a count around a centre, kept inside the view.
    static QList<QRect> tileFrames(int count, const QPointF& centre, const QSize& view);

private:
    void activate(int index);
    void removeBackdrop();

    TileMenuDelegate* m_Delegate;
    QPointer<QWidget> m_Backdrop;
    QList<Button*> m_Tiles;
    bool m_DismissAfterActivate = true;
};

} // namespace platform
