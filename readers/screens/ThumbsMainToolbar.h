/*
 * Declares a toolbar with a done button and a two-part switch, and the interface it reports clicks
 * to. The owner implements that interface and passes itself to the constructor.
 */
#pragma once
#include "appearance/UIXToolbarShadow.h"
#include "appearance/UIXToolbarView.h"

class ThumbsMainToolbar;
namespace platform {
class Button;
class Label;
}

class ThumbsMainToolbarDelegate {
public:
    virtual ~ThumbsMainToolbarDelegate() = default;
    virtual void tappedInToolbar_doneButton(ThumbsMainToolbar* toolbar, platform::Button* button) = 0;
    virtual void tappedInToolbar_showControl(ThumbsMainToolbar* toolbar, int segment) = 0;
};

// The thumbnails page's top bar: done, the title (pad only) and a
// two-part switch between all pages (0) and the bookmarked ones (1).
class ThumbsMainToolbar : public UIXToolbarView {
    Q_OBJECT
public:
    ThumbsMainToolbar(const QRect& frame, const QString& title, ThumbsMainToolbarDelegate* delegate,
                      QWidget* parent = nullptr);
    int selectedSegment() const { return m_Segment; }
    // Moves the highlight without calling the delegate.
    void setSelectedSegment(int segment);
    platform::Button* doneButton() const { return m_Done; }
    // Any index other than 0 gives the second button.
    platform::Button* segmentButton(int segment) const { return segment == 0 ? m_All : m_Marked; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutControls();
    // Not owned: the toolbar keeps a plain pointer and does not delete it.
    ThumbsMainToolbarDelegate* m_Delegate = nullptr;
    platform::Button* m_Done = nullptr;
    platform::Button* m_All = nullptr;
    platform::Button* m_Marked = nullptr;
    // Stays null except on a pad, so it is tested before use in the layout.
    platform::Label* m_Title = nullptr;
    int m_Segment = 0;
};
