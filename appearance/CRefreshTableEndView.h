#pragma once
#include "appearance/CRefreshTableView.h"

// The pull-to-refresh footer: the same control for the bottom of a list;
// the owner places it below the content. Pulling up past the end of the
// content by more than 65 points triggers the load.
class CRefreshTableEndView : public CRefreshTableView {
    Q_OBJECT
public:
    explicit CRefreshTableEndView(const QRect& frame, QWidget* parent = nullptr);

protected:
    bool pulledPast(platform::TableView* scrollView) const override;
    bool pushedBack(platform::TableView* scrollView) const override;
    QMargins loadingInset() const override;
    bool pullInsetSet(platform::TableView* scrollView) const override;
    QString stateText(int state) const override;
    QString lastUpdatePrefix() const override;
    double finishSeconds() const override { return 0.3; }

protected:
    void paintEvent(QPaintEvent* event) override;
};
