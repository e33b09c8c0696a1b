#pragma once
#include "foundation/shell/CBaseViewControllerForTableView.h"

#include <QStringList>

// The places the lock guards: opening the app, returning to it, and the
// areas My learning, My code and My files; a tap flips one and saves.
class CChooseLockPlaceController : public CBaseViewControllerForTableView {
    Q_OBJECT
public:
    static CChooseLockPlaceController* createChooseLockPlaceController();
    explicit CChooseLockPlaceController(const QString& nibName = QStringLiteral("CChooseLockPlaceController"),
                                        QObject* parent = nullptr);

    void viewDidLoad() override;
    void cellForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath,
                               platform::TableViewCell& cell) override;
    int numberOfRowsInSection(platform::TableView* tableView, int section) override;
    void didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;

    QStringList m_CanSelectPlace;
};
