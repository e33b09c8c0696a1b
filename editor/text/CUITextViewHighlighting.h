#pragma once
#include "editor/text/CYRTextView.h"

// The code text view of the line-numbered views: Return after ":" opens an
// indented line.
class CUITextViewHighlighting : public CYRTextView {
    Q_OBJECT
public:
    explicit CUITextViewHighlighting(QWidget* parent = nullptr);
    QStringList returnNeedMoreSpaceCharacts() const override;
};
