#pragma once
#include "appearance/CRefreshTableHeaderDelegate.h"
#include "foundation/shell/CBaseViewControllerForTableViewSearch.h"
#include "themes/screens/CUsedThemeController.h"

#include <QHash>
#include <QImage>

#include <memory>

class COneColorData;
class CTableJumpButtons;
class CRefreshTableHeadView;
namespace platform {
class BarButtonItem;
}

// The opener of the shared-theme page, told after a theme was applied.
class CSysThemeControllerDelegate {
public:
    virtual ~CSysThemeControllerDelegate() = default;
    virtual void refreshTheInterface() = 0;
};

// The shared themes: the five built-in ones, and page by page as the list is
// pulled down, those the theme server offers. A tap applies the theme and
// records it among the used themes.
class CSystemThemeController : public CBaseViewControllerForTableViewSearch,
                               public CRefreshTableHeaderDelegate,
                               public CUsedThemeControllerDelegate {
    Q_OBJECT
public:
    // The opener outlives the page.
    static CSystemThemeController* createSystemThemeController(CSysThemeControllerDelegate* delegate);
    explicit CSystemThemeController(const QString& nibName = QStringLiteral("CSystemThemeController"),
                                    QObject* parent = nullptr);

    const QList<std::shared_ptr<COneColorData>>& m_TableValues() const { return m_Rows; }
    int m_CurrPage() const { return m_Page; }
    bool m_IsNoData() const { return m_NoData; }
    bool m_IsLoading() const { return m_Loading; }
    CRefreshTableHeadView* m_RefreshHeadView() const { return m_RefreshHead; }
    platform::BarButtonItem* m_OperationBarButtonItem() const { return m_OperationItem; }
    CSysThemeControllerDelegate* m_Delegate = nullptr;
    // The floating buttons to the first and the last row.
    CTableJumpButtons* jumpButtons() const { return m_JumpButtons; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    int numberOfRowsInSection(platform::TableView* tableView, int section) override;
    void cellForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath,
                               platform::TableViewCell& cell) override;
    qreal heightForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;

    void egoRefreshTableHeaderDidTriggerRefresh(QWidget* view) override;
    bool egoRefreshTableHeaderDataSourceIsLoading(QWidget* view) override { return m_Loading; }
    std::optional<QDateTime> egoRefreshTableHeaderDataSourceLastUpdated(QWidget* view) override;
    std::optional<QString> stateLabelText(int state) override;

    // A page of the server arrived (null or empty: the request failed).
    void pageArrived(const QByteArray& body);
    // The offset that keeps the rows seen before in view (content height
    // before and after, visible height); null when it stays.
    static std::optional<qreal> offsetAfterNewRows(qreal before, qreal after, qreal visible);

    void refreshTheInterface() override;
    void changeTextColor();
    void changeBackImageResult();

private:
    void doneLoading();
    void openUsedThemes();

    QList<std::shared_ptr<COneColorData>> m_Rows;
    QHash<QString, QImage> m_Previews;
    CRefreshTableHeadView* m_RefreshHead = nullptr;
    CTableJumpButtons* m_JumpButtons = nullptr;
    platform::BarButtonItem* m_OperationItem = nullptr;
    int m_Page = 1;
    bool m_NoData = false;
    bool m_Loading = false;
};
