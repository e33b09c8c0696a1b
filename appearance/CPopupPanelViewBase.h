#pragma once
#include "appearance/CPopupPanelViewDelegate.h"
#include "platform/core/WeakDelegate.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QScrollArea;
namespace platform {
class Button;
class ImageView;
}

// A panel over a whole screen with a rounded, skinned box of text buttons
// just under the navigation bar, as wide as its longest name needs. A touch
// outside the box, Escape, or another menu opening asks the delegate to
// close it; a button reports its index. Subclasses say where the box starts
// and how it follows a resize.
class CPopupPanelViewBase : public QWidget {
    Q_OBJECT
public:
    explicit CPopupPanelViewBase(const QRect& frame, QWidget* parent = nullptr);
    ~CPopupPanelViewBase() override;

    // Hides the panel the screen holds (if any), forgets it and deletes it
    // once its events are done.
    template <class Panel> static void closeHeld(QPointer<Panel>& held)
    {
        Panel* panel = held;
        held = nullptr;
        if (!panel)
            return;
        panel->hide();
        panel->deleteLater();
    }

    // The button texts in order; the index is the button's tag.
    QStringList m_ButtonNames;
    platform::WeakDelegate<CPopupPanelViewDelegate> m_PopupPanelViewDelegate;
    // The scroll view holding the buttons, over the box behind them.
    QScrollArea* m_ScrollView = nullptr;
    platform::ImageView* m_BackImageView = nullptr;
    // Width of the button area and of the box.
    int m_ButtonWidth = 0;
    int m_MaxWidth = 0;

    // Sizes and builds the box and its buttons.
    void initView();
    // The button with the tag gets the new title.
    void changeTagButtonText(int tag, const QString& andText);
    // Re-applies the skin to the box.
    void changeBackImage();
    void buttonPressed(platform::Button* button);
    // Asks the delegate to close the panel (hides it when there is none).
    void askToClose();

    // The buttons in tag order (a test hook, and for owners that restyle).
    QList<platform::Button*> buttons() const;

    virtual int getBodyImageViewStart() const { return 0; }
    virtual int getBodyImageViewAutoMask() const { return 0; }
    int getBodyHeight() const;
    void addImageView();
    void initForButtons();

    // The bounds of the delegate screen's view (of the top screen's view
    // when the delegate is no screen).
    static QRect delegateBounds(CPopupPanelViewDelegate* delegate);

    // Row height and gap for the device and the skin's cell addition.
    static int rowHeight();
    static int rowGap();

protected:
    // A panel of the class over the delegate's screen with these buttons.
    template <typename Panel>
    static Panel* makePanel(const QStringList& names, CPopupPanelViewDelegate* delegate)
    {
        auto* panel = new Panel(delegateBounds(delegate));
        panel->m_PopupPanelViewDelegate = delegate;
        panel->m_ButtonNames = names;
        panel->initView();
        return panel;
    }

    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* m_ButtonsHost = nullptr;
    QList<QPointer<platform::Button>> m_Buttons;
    bool m_PressedOutside = false;
};
