#pragma once
#include "appearance/CRefreshTableHeaderDelegate.h"
#include "platform/core/WeakDelegate.h"

#include <QWidget>

namespace platform {
class Label;
class TableView;
}

// What the pull-to-refresh header and footer share: the state (0 pulled
// past the threshold, 1 normal, 2 loading), the texts, the arrow and the
// spinner, and the state machine driven by the table's scroll events.
class CRefreshTableView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kThreshold = 65;
    static constexpr const char* kLastRefreshKey = "EGORefreshTableView_LastRefresh";

    CRefreshTableHeaderDelegate* m_Delegate() const { return m_DelegateRef.get(); }
    void setM_Delegate(CRefreshTableHeaderDelegate* delegate) { m_DelegateRef = delegate; }

    int state() const { return m_State; }
    void setState(int state);
    void refreshLastUpdatedDate();

    // The table forwards its scroll events and drag ends here.
    void egoRefreshScrollViewDidScroll(platform::TableView* scrollView);
    void egoRefreshScrollViewDidEndDragging(platform::TableView* scrollView);
    void egoRefreshScrollViewDataSourceDidFinishedLoading(platform::TableView* scrollView);
    // Connects the table's scroll signals to the two methods above.
    void followScrollView(platform::TableView* scrollView);

    platform::Label* statusLabel() const { return m_StatusLabel; }
    platform::Label* lastUpdatedLabel() const { return m_LastUpdatedlabel; }
    double arrowRotation() const;
    // Where the arrow is drawn, in this view.
    QRect arrowFrame() const;
    bool arrowHidden() const;
    bool spinnerAnimating() const;

protected:
    CRefreshTableView(QWidget* parent, double normalArrowTurn);
    void buildContent(const QRect& status, const QRect& lastUpdate, const QRect& arrow, const QRect& spinner);
    // Places what buildContent made again (the view was resized).
    void layoutContent(const QRect& status, const QRect& lastUpdate, const QRect& arrow, const QRect& spinner);

    // The header pulls at the top, the footer at the bottom.
    virtual bool pulledPast(platform::TableView* scrollView) const = 0;
    virtual bool pushedBack(platform::TableView* scrollView) const = 0;
    virtual QMargins loadingInset() const = 0;
    virtual bool pullInsetSet(platform::TableView* scrollView) const = 0;
    virtual bool hidesIndicatorOnTrigger() const { return false; }
    virtual QString stateText(int state) const = 0;
    virtual QString lastUpdatePrefix() const = 0;
    virtual double finishSeconds() const = 0;

    bool loading();
    QString delegateStateText(int state) const;

    platform::WeakDelegate<CRefreshTableHeaderDelegate> m_DelegateRef;
    int m_State = 1;
    platform::Label* m_LastUpdatedlabel = nullptr;
    platform::Label* m_StatusLabel = nullptr;

private:
    class Arrow;
    class Spinner;
    Arrow* m_ArrowImage = nullptr;
    Spinner* m_ActivityView = nullptr;
    double m_NormalTurn;
};
