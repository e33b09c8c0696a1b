#pragma once
#include "appearance/CPopupPanelViewBase.h"

// The popup panel with its box near the left edge.
class CPopupPanelView : public CPopupPanelViewBase {
    Q_OBJECT
public:
    using CPopupPanelViewBase::CPopupPanelViewBase;

    // A panel over the delegate screen's view (the top screen's when the
    // delegate is no screen) with these buttons; the screen adds it to its
    // view and removes it.
    static CPopupPanelView* createPopupPanelView(const QStringList& names, CPopupPanelViewDelegate* andDelegate);

    int getBodyImageViewStart() const override { return 4; }
    int getBodyImageViewAutoMask() const override;
};
