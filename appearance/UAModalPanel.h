#pragma once
#include "appearance/UAModalPanelDelegate.h"
#include "platform/core/WeakDelegate.h"

#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <functional>

class CBackView;
namespace platform {
class Button;
}

// A framed panel that a screen lays over part of its view to show one task
// in place: a skinned background, a rounded frame, a share button at the
// top-left corner and a close button at the top-right corner. It has no
// show or hide animation: added to a view it is visible at once, and
// closing removes it at once.
//
// The corner buttons reach a few points beyond the panel's frame, so the
// widget is larger than the frame by kOverhang on the top, left and right;
// owners place it with setFrame()/frame(), and every frame below is in the
// panel's own coordinates (the frame's origin is (0, 0)).
class UAModalPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kOverhang = 8;

    explicit UAModalPanel(const QRect& frame, QWidget* parent = nullptr);
    ~UAModalPanel() override;

    QRect frame() const;
    void setFrame(const QRect& frame);

    UAModalPanelDelegate* delegate() const { return m_Delegate.get(); }
    void setDelegate(UAModalPanelDelegate* delegate) { m_Delegate = delegate; }

    // The skinned background with the panel's bounds.
    CBackView* contentContainer() const { return m_ContentContainer; }
    // The parts, each made on first use.
    QWidget* roundedRect();
    // The share button at the top-left corner (owners anchor the share sheet
    // at it); closeButtonRight is the close button.
    platform::Button* closeButton();
    platform::Button* closeButtonRight();
    QWidget* contentView();

    void setCornerRadius(double cornerRadius);
    double cornerRadius() const { return m_CornerRadius; }
    void setBorderWidth(double borderWidth);
    double borderWidth() const { return m_BorderWidth; }
    void setBorderColor(const QColor& borderColor);
    QColor borderColor() const { return m_BorderColor; }
    void setContentColor(const QColor& contentColor);
    QColor contentColor() const { return m_ContentColor; }
    // Read at each layout.
    double outerMargin() const { return m_OuterMargin; }
    void setOuterMargin(double margin) { m_OuterMargin = margin; }
    double innerMargin() const { return m_InnerMargin; }
    void setInnerMargin(double margin) { m_InnerMargin = margin; }

    // The close action used when the delegate does not answer
    // shouldCloseModalPanel; it decides itself whether to hide.
    std::function<void(UAModalPanel*)> onClosePressed;

    // Layout rules.
    virtual QRectF roundedRectFrame() const;
    QRectF closeButtonFrame() const;
    QRectF closeButtonRightFrame() const;
    virtual QRectF contentViewFrame() const;
    virtual void layoutSubviews();

    // Closes the panel at once: removed from its parent and deleted later;
    // the delegate hears willCloseModalPanel and didCloseModalPanel.
    void hide();
    // The close button's action (owners also call it to close the panel).
    void closePressed();
    // The share button's action.
    void shareTheText();

    // Hooks a subclass may use; nothing calls them.
    virtual void showAnimationStarting() {}
    virtual void showAnimationPart1Finished() {}
    virtual void showAnimationPart2Finished() {}
    virtual void showAnimationPart3Finished() {}
    virtual void showAnimationFinished() {}

protected:
    void resizeEvent(QResizeEvent* event) override;
    // A frame in the panel's coordinates as a widget rectangle.
    static QRect toWidget(const QRectF& frame);

private:
    QSize panelSize() const;
    void stackAboveRoundedRect(QWidget* part);
    platform::Button* makeCornerButton(const QString& imageName);

    platform::WeakDelegate<UAModalPanelDelegate> m_Delegate;
    CBackView* m_ContentContainer = nullptr;
    QPointer<QWidget> m_RoundedRect;
    QPointer<platform::Button> m_CloseButton;
    QPointer<platform::Button> m_CloseButtonRight;
    QPointer<QWidget> m_ContentView;
    double m_OuterMargin = 2;
    double m_InnerMargin = 2;
    QColor m_BorderColor;
    double m_BorderWidth = 1.5;
    double m_CornerRadius = 4;
    QColor m_ContentColor;
    bool m_Closing = false;
};
