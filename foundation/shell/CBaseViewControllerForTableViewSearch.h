#pragma once
#include "foundation/shell/CBaseViewControllerForTableView.h"

#include <QPointer>

namespace platform {
class SearchBar;
}

// A table page with a search bar above the table. While the search text is
// empty a dimming view covers the table; a tap on it cancels the search.
class CBaseViewControllerForTableViewSearch : public CBaseViewControllerForTableView {
    Q_OBJECT
public:
    explicit CBaseViewControllerForTableViewSearch(const QString& nibName = {}, QObject* parent = nullptr);

    platform::SearchBar* m_SearchBar() const { return m_Search; }
    QWidget* m_NoSearchView() const { return m_NoSearch; }
    bool isInSearch() const { return m_IsInSearch; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void languageDidChange() override;
    void viewWillLayoutSubviews() override;
    void willAnimateRotationToInterfaceOrientation(platform::InterfaceOrientation orientation, double duration) override;

    virtual void searchBarTextDidBeginEditing();
    virtual void searchBarTextDidChange(const QString& text);
    virtual void searchBarCancelButtonClicked();
    void showOrCloseTheView();
    QWidget* getTheViewByFrame(const QRect& frame);
    QRect countNoSearchViewFrame() const;
    void doViewTap();

private:
    platform::SearchBar* m_Search = nullptr;
    QPointer<QWidget> m_NoSearch;
    bool m_IsInSearch = false;
};
