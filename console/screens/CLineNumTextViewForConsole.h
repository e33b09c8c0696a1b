#pragma once
#include "console/screens/CLineNumTextViewForRunner.h"

// The console screen's text view, bound to the console runner.
class CLineNumTextViewForConsole : public CLineNumTextViewForRunner {
    Q_OBJECT
public:
    explicit CLineNumTextViewForConsole(QWidget* parent = nullptr);
};
