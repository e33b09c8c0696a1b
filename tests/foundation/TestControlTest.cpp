// The test remote's place of a list row: found among the rows in view,
// without making a cell for every row of a long list.
#include "app/CTestControl.h"
#include "platform/widgets/TableView.h"
#include "platform/widgets/ViewController.h"
#include "platform/widgets/Window.h"

#include <QApplication>
#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace platform;

TEST(TestControlTest, ARowIsPlacedFromTheRowsInView)
{
    class Rows : public TableViewDataSource {
    public:
        int numberOfRowsInSection(TableView*, int) override { return 10000; }
        void cellForRowAtIndexPath(TableView*, const IndexPath& p, TableViewCell& cell) override
        {
            ++made;
            cell.text = QStringLiteral("row %1").arg(p.row);
        }
        int made = 0;
    } rows;
    auto* window = new Window;
    window->resize(390, 844);
    auto* root = new ViewController;
    window->setRootViewController(root);
    window->show();
    auto* list = new TableView(TableView::Style::Plain, root->view());
    list->setDataSource(&rows);
    list->setGeometry(0, 0, 390, 600);
    list->reloadData();
    list->show();
    QCoreApplication::processEvents();

    struct Case {
        const char* command;
        bool found;
    };
    const Case cases[] = {
        {"where row 2", true},        {"whererow row 2", true}, {"where row 9000", false},
        {"whererow row 9000", false}, {"where no such row", false},
    };
    for (const Case& c : cases) {
        rows.made = 0;
        const QByteArray answer = CTestControl::answer(c.command);
        EXPECT_EQ(answer != "no", c.found) << c.command << ": " << answer.toStdString();
        // A cell for each row in view at most, not one for each of 10,000.
        EXPECT_LT(rows.made, 100) << c.command;
        if (c.found) {
            const QList<QByteArray> at = answer.split(' ');
            ASSERT_EQ(at.size(), 2);
            const QPoint point(at[0].toInt(), at[1].toInt());
            EXPECT_EQ(list->indexPathForRowAtPoint(list->viewport()->mapFromGlobal(point)).row, 2) << c.command;
        }
    }
    delete window;
    delete root;
}
