#pragma once
#include "foundation/shell/CBaseViewControllerForTableView.h"

#include <QMap>
#include <QStringList>

// The search options page: letter case (ignore or match) and where a match
// may stand (anywhere, whole word, start or end of a word). Both settings
// are saved at once; the code views read them at their next search.
class CSearchSetController : public CBaseViewControllerForTableView {
    Q_OBJECT
public:
    static CSearchSetController* createSearchSetController();
    explicit CSearchSetController(const QString& nibName = QStringLiteral("CSearchSetController"),
                                  QObject* parent = nullptr);

    void initData();
    // A section's row texts; empty outside the range.
    QStringList getOneSection(int section) const;
    // A row's text; null outside the range.
    QString getOneIndexName(const platform::IndexPath& indexPath) const;

    void viewDidLoad() override;

    qreal heightForHeaderInSection(platform::TableView* tableView, int section) override { return 35; }
    QWidget* viewForHeaderInSection(platform::TableView* tableView, int section) override;
    int numberOfSectionsInTableView(platform::TableView* tableView) override;
    void cellForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath,
                               platform::TableViewCell& cell) override;
    int numberOfRowsInSection(platform::TableView* tableView, int section) override;
    void didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;

    const QMap<QString, QStringList>& m_KeyValues() const { return m_KeyValuesData; }
    const QStringList& m_Sortedkey() const { return m_SortedkeyData; }

private:
    QMap<QString, QStringList> m_KeyValuesData;
    QStringList m_SortedkeyData;
};
