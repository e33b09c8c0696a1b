#pragma once
#include "appearance/CCopyLabel.h"

// A CCopyLabel that also offers Paste (the clipboard's text replaces its
// own).
class CMyLabel : public CCopyLabel {
    Q_OBJECT
public:
    using CCopyLabel::CCopyLabel;
    bool canPerformAction(const QString& action) const override;
    void paste();
    // A tap would call the text as a phone number, which this system does
    // not do.
    void handleTap() override {}

protected:
    void addMenuItems(QMenu* menu) override;
};
