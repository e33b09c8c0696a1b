#pragma once
#include "foundation/shell/CBaseViewControllerForGroupTableView.h"

#include <QList>
#include <QStringList>

// The lock settings page: switch the lock on or off, change the pattern
// (drawn twice) and choose the guarded places.
class CPassWordSetController : public CBaseViewControllerForGroupTableView {
    Q_OBJECT
public:
    static CPassWordSetController* createPasswordSetController();
    explicit CPassWordSetController(const QString& nibName = QStringLiteral("CPassWordSetController"),
                                    QObject* parent = nullptr);

    QString getPassWord() const;
    // Rebuilds the rows for the stored password.
    void changeValue();
    void changeValuesAndFlush();
    void viewDidLoad() override;
    void cellForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath,
                               platform::TableViewCell& cell) override;
    int numberOfSectionsInTableView(platform::TableView* tableView) override;
    int numberOfRowsInSection(platform::TableView* tableView, int section) override;
    // Presents the lock screen that takes a new pattern, with the note.
    void showDrawPatternLockViewController(const QString& note);
    void didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;
    void finishOneKey(const QString& key, DrawPatternLockViewController* controller) override;

    QList<QStringList> m_Values;
    QString m_LastPassword;
};
