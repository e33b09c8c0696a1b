#pragma once
#include "foundation/shell/CBaseViewControllerForTableView.h"

#include <QStringList>
#include <QVariantMap>

namespace platform {
class Label;
}

// The "recommend" page: the maker's other apps listed in the shipped
// "appset.plist" (each a dictionary of "enname"/"cnname", "endesc"/"cndesc",
// "icon" and "id"), each row opening the app's store page outside the app.
class CMyAppController : public CBaseViewControllerForTableView {
    Q_OBJECT
public:
    static CMyAppController* createMyAppController();
    explicit CMyAppController(const QString& nibName = QStringLiteral("CMyAppController"), QObject* parent = nullptr);

    // ---- the list, shared with the banner ------------------------------------
    // "appset.plist" in the built-in settings folder; an empty map when it
    // is missing or holds no dictionary. Entries that are no dictionaries
    // are left out.
    static QVariantMap loadAppDicts();
    static QString appSetPath();
    // Reads the list from another file (tests); null puts the shipped one back.
    static void setAppSetPathForTesting(const QString& path);
    // The keys in ascending order.
    static QStringList sortedKeys(const QVariantMap& apps);
    // Texts of one app for the interface language.
    static QString appName(const QVariantMap& app);
    static QString appDesc(const QVariantMap& app);
    // "appicon/<icon>"; null without an icon.
    static QString appIconName(const QVariantMap& app);
    static QString appID(const QVariantMap& app);
    // The store page of an app: the settings' store address with the id;
    // null for an empty id.
    static QString storeUrl(const QString& appId);
    // Opens the store page outside the app.
    static bool goToAppStoreDo(const QString& appId);

    // ---- rows ----------------------------------------------------------------
    QString getKey(int row) const;
    QVariantMap getOneKeyValues(int row) const;
    QString getAppName(int row) const;
    QString getAppDesc(int row) const;
    QString getAppIconName(int row) const;
    QString getAppID(int row) const;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void reloadTable();
    void changeTextColor();

    int numberOfRowsInSection(platform::TableView* tableView, int section) override;
    qreal heightForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;
    void cellForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath,
                               platform::TableViewCell& cell) override;
    void didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;

    const QVariantMap& m_AppDicts() const { return m_Apps; }
    const QStringList& m_SortKeys() const { return m_Keys; }
    // The text shown in place of the table while the list is empty.
    platform::Label* m_EmptyLabel() const { return m_Empty; }

private:
    QVariantMap m_Apps;
    QStringList m_Keys;
    platform::Label* m_Empty = nullptr;
};
