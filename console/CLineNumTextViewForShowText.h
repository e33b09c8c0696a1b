#pragma once
#include "console/CLineNumTextViewForRunner.h"

// The execute panel's text view, bound to the panel's runner.
class CLineNumTextViewForShowText : public CLineNumTextViewForRunner {
    Q_OBJECT
public:
    explicit CLineNumTextViewForShowText(QWidget* parent = nullptr);

protected:
    qint64 runnerBoundary() const override;
    bool runnerArmed() const override;
    void runnerSetArmed(bool armed) override;
    void runnerHandOver(const QString& line) override;
};
