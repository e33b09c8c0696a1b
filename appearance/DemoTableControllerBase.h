#pragma once
#include "appearance/DemoTableControllerDelegate.h"
#include "appearance/FPPopoverControllerDelegate.h"
#include "platform/widgets/TableView.h"
#include "platform/widgets/ViewController.h"
#include "platform/core/WeakDelegate.h"

#include <QVariantList>

// The skinned list inside a popover: one row per entry of m_ArrayDatas,
// rows 50 points high plus the skin's cell addition. Subclasses give the
// cells and the choice.
class DemoTableControllerBase : public platform::ViewController,
                                public platform::TableViewDataSource,
                                public platform::TableViewDelegate {
    Q_OBJECT
public:
    explicit DemoTableControllerBase(platform::TableView::Style style = platform::TableView::Style::Plain,
                                     QObject* parent = nullptr);
    ~DemoTableControllerBase() override;

    // The rows' texts or items.
    QVariantList m_ArrayDatas;
    // The screen that opened the popover: it receives the choice.
    platform::WeakDelegate<FPPopoverControllerDelegate> delegate;
    // The popover, told after a choice.
    platform::WeakDelegate<DemoTableControllerDelegate> tableDelegate;

    platform::TableView* tableView();

    void loadView() override;
    void viewDidLoad() override;
    bool shouldAutorotate() override;
    int supportedInterfaceOrientations();

    int numberOfRowsInSection(platform::TableView* tableView, int section) override;
    qreal heightForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;

    // New rows, reloaded.
    void resetTableValues(const QVariantList& values);

protected:
    // The common cell: the text in the skin's normal label style and the
    // tinted list icon.
    void fillCell(platform::TableViewCell& cell, int row, const QString& text);
    // The row's marker colour: the skin keeps it, so it does not change at
    // each repaint or each time the list opens.
    QColor markerColor(int row);

private:
    platform::TableView::Style m_Style;
};
