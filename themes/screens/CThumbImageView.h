#pragma once
#include "platform/widgets/Button.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/Label.h"

#include <QPointer>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>

class CThumbImageView;

// What a thumbnail tells its page; every method may be left out.
class CThumbImageViewDelegate {
public:
    virtual ~CThumbImageViewDelegate() = default;
    virtual void thumbImageViewStartedTracking(CThumbImageView*) {}
    virtual void thumbImageViewMoved(CThumbImageView*) {}
    virtual void onDeleteButtonPressed(CThumbImageView*) {}
    // A press on a thumbnail that cannot move yet: the page enters editing.
    virtual void startThumbImageEdit() {}
};

// One tab of the tab-bar order page: the tab's picture with its caption under
// it and a delete badge at its corner, dragged by the mouse while movable. It
// belongs to a place on the page's grid (its home) and goes back there when
// let go. The caption and the badge lie beside it in its parent, so that they
// may stand out of its frame; they go with it.
class CThumbImageView : public platform::ImageView {
    Q_OBJECT
public:
    // Null when the tab has no picture ("tabbar/<name>.png").
    static CThumbImageView* createThumbImageView(const QPointF& origin, int andTag, const QString& andImageName,
                                                 const QString& andText, CThumbImageViewDelegate* andDelegate,
                                                 QWidget* parent);
    ~CThumbImageView() override;

    void setIsCanMove(bool on) { m_IsCanMove = on; }
    bool getIsCanMove() const { return m_IsCanMove; }
    void setButtonHidden(bool hidden);
    bool isButtonHidden() const { return m_ButtonHidden; }
    void setisClose(bool on) { m_IsClose = on; }
    // The 1-based place in the order (the badge's tag is the place + 500).
    void changeTag(int tag);
    int getTag() const { return m_Tag; }
    QRectF getHome() const { return m_Home; }
    void setHome(const QRectF& home) { m_Home = home; }
    bool getIsShowBig() const { return m_IsShowBig; }
    bool getIsClose() const { return m_IsClose; }
    QString getImageName() const { return m_ImageName; }
    // Moves back to the home frame over 0.1 s plus 0.002 s a point of way.
    void goHome();
    // The frame in points and setting it (the caption and badge follow).
    QRectF frame() const { return m_Frame; }
    void setFrame(const QRectF& frame);

    platform::Label* m_CaptionLabel() const { return m_Caption; }
    platform::Button* m_CloseButton() const { return m_Close; }
    // The badge was pressed: the settings tab says it stays, any other goes
    // to the delegate.
    void deletePressed();

    // Moves closer together than this are let pass (seconds).
    static constexpr double kMoveInterval = 0.05;
    // Seconds of a steady clock; tests set their own (empty: the real one).
    static void setClockForTesting(std::function<double()> clock);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    CThumbImageView(const QImage& image, QWidget* parent);
    void placeParts();
    void raiseAll();
    static double now();

    CThumbImageViewDelegate* m_Delegate = nullptr;
    QString m_ImageName;
    QRectF m_Home;
    QRectF m_Frame;
    QSizeF m_NormalSize;
    int m_Tag = 0;
    QPointer<platform::Button> m_Close;
    QPointer<platform::Label> m_Caption;
    bool m_IsCanMove = false;
    bool m_IsShowBig = false;
    bool m_IsClose = false;
    bool m_Tracking = false;
    bool m_ButtonHidden = true;
    double m_LastMoveTime = 0;
};
