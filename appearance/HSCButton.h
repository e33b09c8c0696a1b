#pragma once
#include "appearance/CSuspendedGestures.h"
#include "platform/widgets/Button.h"

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <functional>

class QAbstractScrollArea;
namespace platform {
class GestureRecognizer;
class ViewController;
}

// The app's one floating round button (60 by 60). It lives in the view of
// the screen on show, is dragged around (its place kept in the settings) and
// opens the quick-action menu when tapped. While it is dragged, the gestures
// of the screen below (and of the views around it) are off.
class HSCButton : public platform::Button {
    Q_OBJECT
public:
    static constexpr int kSide = 60;
    // The saved place before the user has moved the button (the settings'
    // defaults), and its distance from the corner it rests in then.
    static constexpr int kUnplacedX = 0;
    static constexpr int kUnplacedY = 150;
    static constexpr int kRestMargin = 10;
    // Below this many points in both directions a touch is a tap.
    static constexpr float kWobble = 5;

    // What a tap opens: the view the button is in, its centre there, and
    // the screen of that view. Installed by the layer that owns the menu;
    // without one a tap does nothing.
    using TapHandler = std::function<void(QWidget* view, const QPointF& point, platform::ViewController* controller)>;
    static void setTapHandler(TapHandler handler);

    // Makes the button on the first call at the saved place (or, never
    // moved by the user, at each view's rest place), records the
    // view and the screen, moves the button onto the view (or, without one,
    // brings it to the front) and keeps it inside.
    static HSCButton* getHscButton(QWidget* view, platform::ViewController* andViewController);
    static HSCButton* getHscButtonOnly();
    // Takes the button off its view; it keeps its place for the next time.
    static void clearHscButton();
    // After a turn of the screen: a button beyond the new width or height
    // has its x and y exchanged, then it is kept inside.
    static void changeHscButtonFrame();
    static void changeHscButtonColor();

    explicit HSCButton(const QRect& frame, QWidget* parent = nullptr);

    void touchUpDo();
    void copyAndRemoveSuperViewGesture();
    void clearAndAddSuperViewGesture();
    void changeCenter(const QPointF& delta);
    // Keeps the button inside its view; with save, its place goes to the
    // settings.
    void checkPoint(bool save);
    // Where the button rests in its view until the user moves it: the
    // place nearest the lower right corner that covers no control (nor a
    // list's column of row pictures or accessories).
    QPoint restPlace() const;
    // Gives the lists and texts the button lies over room after their
    // ends, so that their last row or line can scroll clear of it, and
    // takes it back from those it left.
    void keepEndsClear();
    // A list whose rows hold controls across its width (or at its right
    // end, all the way down) leaves a button shown on its page a band of
    // its own under it: the list is made that much shorter.
    static void leaveBandUnder(QWidget* list, bool shownOnPage);
    bool isResting() const { return m_Resting; }
    // A change of its view's size or of the layout under it was seen and
    // the button has yet to find its place again: it does so once for all
    // the changes of a turn of the event loop, on the next turn.
    bool isPlacePending() const { return m_PlacePending || m_FitPending; }

    QPointF beginPoint() const { return m_BeginPoint; }
    QList<platform::GestureRecognizer*> m_SuperViewGestures() const { return m_Gestures.list(); }
    bool dragEnable() const { return m_DragEnable; }
    void setDragEnable(bool on) { m_DragEnable = on; }
    bool isMove() const { return m_IsMove; }
    QWidget* m_SuperView() const { return m_View; }
    platform::ViewController* viewController() const;

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The skin's circle with a ring, a dot and an edge in a colour that
    // stands out from it, so the button reads as one over any background.
    void paintEvent(QPaintEvent* event) override;

private:
    void setSuperView(QWidget* view);
    void followLayout(bool on);
    void layoutChanged(QWidget* changed);

    QPointF m_BeginPoint;
    CSuspendedGestures m_Gestures;
    bool m_DragEnable = false;
    bool m_IsMove = false;
    bool m_Pressed = false;
    bool m_Resting = false;
    bool m_RestPlaced = false;
    bool m_FollowsLayout = false;
    bool m_PlacePending = false;
    bool m_FitPending = false;
    QPoint m_RestPos;
    QPointer<QWidget> m_View;
    QPointer<QObject> m_Controller;
    QList<QPointer<QAbstractScrollArea>> m_RoomGiven;
};
