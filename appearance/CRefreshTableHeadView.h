#pragma once
#include "appearance/CRefreshTableView.h"

// The pull-to-refresh header: the owner gives it a frame above the table's
// content, e.g. (0, -650, table width, 650), and adds it to the table as a
// content view; everything is laid out from its bottom edge.
class CRefreshTableHeadView : public CRefreshTableView {
    Q_OBJECT
public:
    explicit CRefreshTableHeadView(const QRect& frame, QWidget* parent = nullptr);
    CRefreshTableHeadView(const QRect& frame, CRefreshTableHeaderDelegate* delegate, QWidget* parent = nullptr);

    void egoRefreshScrollViewDataSourceDidFinishedLoadingNoAnimation(platform::TableView* scrollView);

protected:
    bool pulledPast(platform::TableView* scrollView) const override;
    bool pushedBack(platform::TableView* scrollView) const override;
    QMargins loadingInset() const override;
    bool pullInsetSet(platform::TableView* scrollView) const override;
    bool hidesIndicatorOnTrigger() const override { return true; }
    QString stateText(int state) const override;
    QString lastUpdatePrefix() const override;
    double finishSeconds() const override { return 0.2; }

    void resizeEvent(QResizeEvent* event) override;

private:
    void doInit();
    // The frames of the texts, the arrow and the spinner for the view's size.
    struct Frames {
        QRect status, lastUpdate, arrow, spinner;
    };
    Frames frames() const;
};
