/*
 * Declares a row of buttons that reports touches to a delegate whose handlers do nothing by
 * default, so a receiver overrides just those it needs. The control's tag goes with each report,
 * which lets one delegate serve several controls.
 */
#pragma once
#include <QImage>
#include <QList>
#include <QSize>
#include <QVariant>
#include <QWidget>

namespace platform {
class Button;
}

class CustomSegmentedControl;

class CustomSegmentedControlDelegate {
public:
    virtual ~CustomSegmentedControlDelegate() = default;
    virtual void touchDownAtSegmentIndex(long index, long andTag) {}
    virtual void touchUpInsideSegmentIndex(long index, long andTag) {}
};

// A row of skinned buttons acting as a segmented control; the first starts
// selected. Values are titles (strings) or images.
class CustomSegmentedControl : public QWidget {
    Q_OBJECT
public:
    CustomSegmentedControl(int segmentCount, const QSize& segmentsize, const QVariantList& andValues,
                           CustomSegmentedControlDelegate* delegate, long andTag, QWidget* parent = nullptr);

    void dimAllButtonsExcept(platform::Button* selected);
    void touchDownAction(platform::Button* button);
    void touchUpInsideAction(platform::Button* button);
    void otherTouchesAction(platform::Button* button);

    long selectedSegmentIndex() const { return m_Selected; }
    QList<platform::Button*> buttons() const { return m_Buttons; }
    long tag() const { return m_Tag; }

private:
    // Held as a plain pointer and not deleted here: it may be null, but otherwise must stay alive
    // as long as the control can be touched.
    CustomSegmentedControlDelegate* m_Delegate;
    QList<platform::Button*> m_Buttons;
    long m_Selected = 0;
    long m_Tag;
};
