#pragma once
#include "foundation/shell/CBaseViewControllerForTableView.h"
#include "platform/widgets/Switch.h"

#include <QMap>
#include <QPointer>
#include <QStringList>

// The page transition settings: the six custom effects in the first
// section (row r is effect type r), the standard animation in the second
// with the switch for dragging a page away to close it. A choice is saved at
// once and the open screens re-install their transitions.
class CEffectEditController : public CBaseViewControllerForTableView {
    Q_OBJECT
public:
    static CEffectEditController* createEffectEditController();
    explicit CEffectEditController(const QString& nibName = QStringLiteral("CEffectEditController"),
                                   QObject* parent = nullptr);

    void initData();
    // The row titles of a section; empty outside the sections.
    QStringList getOneSection(int section) const;
    // The title of a row; null past the end.
    QString getOneIndexName(const platform::IndexPath& indexPath) const;
    // The row of the saved settings: row = effect type, section = effect section.
    static platform::IndexPath getSelectIndex();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void sliderToCloseValueChange(bool on);

    int numberOfSectionsInTableView(platform::TableView* tableView) override;
    int numberOfRowsInSection(platform::TableView* tableView, int section) override;
    void cellForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath,
                               platform::TableViewCell& cell) override;
    qreal heightForHeaderInSection(platform::TableView* tableView, int section) override;
    QWidget* viewForHeaderInSection(platform::TableView* tableView, int section) override;
    void didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;

    QStringList m_Sortedkey() const { return m_SectionTitles; }
    QMap<QString, QStringList> m_KeyValues() const { return m_Rows; }
    // The slide-to-close switch while its header exists.
    platform::Switch* sliderToCloseSwitch() const { return m_SliderSwitch; }

private:
    QStringList m_SectionTitles;
    QMap<QString, QStringList> m_Rows;
    QPointer<platform::Switch> m_SliderSwitch;
    bool m_ScrolledOnce = false;
};
