/*
 * Arranges up to three child panes inside one host widget. The setters and loadView both go
 * through place, so a pane can be handed over before or after the view exists.
 * viewWillLayoutSubviews then decides between three columns and the root pane alone, and records
 * the x positions of the dividers that the host paints.
 */
#include "editor/CIDEViewController.h"

#include "foundation/CGlobals.h"
#include "platform/Device.h"

#include <QPainter>

namespace {
// Hairlines between the panes.
class PaneHost : public QWidget {
public:
    QList<int> dividers;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(QColor(0, 0, 0, 30));
        // Children paint over their parent, so a divider shows only in the one pixel gap that the
        // layout leaves free for it.
        for (int x : dividers)
            p.drawLine(x, 0, x, height());
    }
};
} // namespace

CIDEViewController* CIDEViewController::getIDEController()
{
    static QPointer<CIDEViewController> ide;
    // QPointer turns null when the controller is deleted, so the next call builds a new one.
    if (!ide)
        ide = new CIDEViewController;
    return ide;
}

void CIDEViewController::loadView()
{
    setView(new PaneHost);
    // Panes set before the view was loaded have no parent widget yet and get it here.
    for (platform::ViewController* c : {m_Left.data(), m_Root.data(), m_Right.data()})
        place(c);
}

void CIDEViewController::place(platform::ViewController* controller)
{
    if (!controller)
        return;
    addChildViewController(controller);
    if (isViewLoaded()) {
        controller->view()->setParent(view());
        controller->view()->show();
        setNeedsLayout();
    }
}

void CIDEViewController::setLeftPanel(platform::ViewController* controller)
{
    m_Left = controller;
    place(controller);
}

void CIDEViewController::setRightPanel(platform::ViewController* controller)
{
    m_Right = controller;
    place(controller);
}

void CIDEViewController::setRootViewController(platform::ViewController* controller)
{
    m_Root = controller;
    place(controller);
}

void CIDEViewController::viewWillLayoutSubviews()
{
    QWidget* v = view();
    // The cast relies on loadView having installed a PaneHost as the view.
    auto* host = static_cast<PaneHost*>(v);
    host->dividers.clear();
    const bool sideBySide = platform::Device::isPad() && CGlobals::getGlobals()->getIpadAllInScreen();
    if (!sideBySide) {
        if (m_Left)
            m_Left->view()->hide();
        if (m_Right)
            m_Right->view()->hide();
        if (m_Root) {
            m_Root->view()->setGeometry(v->rect());
            m_Root->view()->show();
        }
        return;
    }
    const int w = v->width();
    // With all panes and w = 1000, left is 240 and right 320: the left pane covers 0 to 239, the
    // root 241 to 679 and the right 681 to 999, with dividers at 240 and 680.
    const int left = m_Left ? qBound(220, w * 24 / 100, 320) : 0;
    const int right = m_Right ? w * 32 / 100 : 0;
    if (m_Left) {
        m_Left->view()->setGeometry(0, 0, left, v->height());
        m_Left->view()->show();
        host->dividers << left;
    }
    if (m_Right) {
        m_Right->view()->setGeometry(w - right + 1, 0, right - 1, v->height());
        m_Right->view()->show();
        host->dividers << w - right;
    }
    if (m_Root) {
        m_Root->view()->setGeometry(left + (m_Left ? 1 : 0), 0, w - left - right - (m_Left ? 1 : 0), v->height());
        m_Root->view()->lower();
        m_Root->view()->show();
    }
    host->update();
}
