#pragma once
#include "console/screens/CLineNumTextViewForRunner.h"

// The execute panel's text view, bound to the panel's runner.
class CLineNumTextViewForShowText : public CLineNumTextViewForRunner {
    Q_OBJECT
public:
    explicit CLineNumTextViewForShowText(QWidget* parent = nullptr);
};
