#pragma once
#include "console/CLineNumTextViewForRunner.h"

// The console screen's text view, bound to the console runner.
class CLineNumTextViewForConsole : public CLineNumTextViewForRunner {
    Q_OBJECT
public:
    explicit CLineNumTextViewForConsole(QWidget* parent = nullptr);

protected:
    qint64 runnerBoundary() const override;
    bool runnerArmed() const override;
    void runnerSetArmed(bool armed) override;
    void runnerHandOver(const QString& line) override;
};
