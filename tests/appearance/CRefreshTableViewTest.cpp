// Pull to refresh: the header's and footer's state machines driven by mouse
// drags on a real table, the delegate's optional answers and the texts.
#include "appearance/CRefreshTableEndView.h"
#include "appearance/CRefreshTableHeadView.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/TableView.h"
#include "platform/core/PlatformPaths.h"
#include "platform/core/FileWriteQueue.h"
#include "platform/core/UserDefaults.h"
#include "tests/appearance/WidgetScreen.h"
#include "tests/support/Finger.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QFontMetricsF>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Drives the refresh header and footer on a table of 40 rows with simulated mouse drags and wheel
// turns, and reads back state, inset, offset and texts. State 1 is rest, 0 is pulled far enough to
// let go, and 2 is loading. A release in state 0 asks Owner to start; Owner stays loading until
// the test clears the flag, and the test must then tell the header or footer that loading has
// finished. TableFinger turns wanted offsets into finger moves, and RefreshTest gives each test a
// fresh table, a fixed language and no stored update line.
class Rows : public platform::TableViewDataSource {
public:
    int numberOfRowsInSection(platform::TableView*, int) override { return 40; }
    void cellForRowAtIndexPath(platform::TableView*, const platform::IndexPath& p, platform::TableViewCell& cell) override
    {
        cell.text = QStringLiteral("Row %1").arg(p.row);
    }
};

// An owner that starts loading when told and answers only what it is given.
class Owner : public CRefreshTableHeaderDelegate {
public:
    void egoRefreshTableHeaderDidTriggerRefresh(QWidget*) override
    {
        ++triggers;
        loading = true;
    }
    bool egoRefreshTableHeaderDataSourceIsLoading(QWidget*) override { return loading; }
    std::optional<QDateTime> egoRefreshTableHeaderDataSourceLastUpdated(QWidget*) override { return lastUpdated; }
    // With nullopt the view falls back to its own texts; with ownTexts set the state number is in
    // the text, so a test can see which state asked.
    std::optional<QString> stateLabelText(int state) override
    {
        if (!ownTexts)
            return std::nullopt;
        return QStringLiteral("own %1").arg(state);
    }

    int triggers = 0;
    bool loading = false;
    bool ownTexts = false;
    std::optional<QDateTime> lastUpdated;
};

// The mouse as the finger: press, move so the offset reaches a value, release.
class TableFinger {
public:
    explicit TableFinger(platform::TableView* table) : m_Table(table) {}
    // Each press makes a new Finger at (50, 200) in the viewport and replaces the one before. It
    // has to come first: moveTo and release use m_Finger without checking that it holds one.
    void press() { m_Finger.emplace(m_Table->viewport(), QPoint(50, 200)); }
    // The content moves with the finger, so the offset falls as the finger goes down. From offset
    // -30 to -65 the finger moves by -30 + 65 = 35 downwards; towards a larger offset the result
    // is negative and it moves up.
    void moveTo(qreal offsetY) { m_Finger->moveBy(0, m_Table->contentOffset().y() - offsetY, 1); }
    void release() { m_Finger->lift(); }

private:
    platform::TableView* m_Table;
    std::optional<testsupport::Finger> m_Finger;
};

class RefreshTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CLanguageManager::setGlobalLanguageType(2);
        // The settings outlast a single test, so a line stored by an earlier one would spoil the
        // checks on this key.
        platform::UserDefaults::standard().remove(QString::fromLatin1(CRefreshTableView::kLastRefreshKey));
        table = new platform::TableView(platform::TableView::Style::Plain, screen.view());
        table->setGeometry(screen.view()->rect());
        table->setDataSource(&rows);
        table->reloadData();
        table->show();
        QCoreApplication::processEvents();
    }

    CRefreshTableHeadView* addHeader(CRefreshTableHeaderDelegate* delegate)
    {
        // With y = -650 and a height of 650 the header ends exactly at content position 0, just
        // above the first row, and is out of sight until the list is pulled.
        auto* header = new CRefreshTableHeadView(QRect(0, -650, table->width(), 650), delegate);
        table->addContentView(header);
        header->followScrollView(table);
        return header;
    }

    WidgetScreen screen;
    Rows rows;
    Owner owner;
    platform::TableView* table = nullptr;
};

TEST_F(RefreshTest, HeaderFollowsThePullAndHoldsTheListOpenWhileLoading)
{
    CRefreshTableHeadView* header = addHeader(&owner);
    TableFinger finger(table);
    enum Op { Press, Move, Release, Finish, EndWithoutDrag };
    const struct {
        Op op;
        qreal y; // the offset moved to (Move, EndWithoutDrag)
        // The last three fields are the values expected after the step, not before it. The pull
        // must go beyond 65: -65 leaves state 1 and -66 gives 0. The release at -90 raises
        // triggers to 1 and holds an inset of 65.
        int state;
        int insetTop;
        int triggers;
    } steps[] = {
        {Press, 0, 1, 0, 0},
        {Move, -30, 1, 0, 0},
        {Move, -65, 1, 0, 0}, // exactly at the threshold: nothing yet
        {Move, -66, 0, 0, 0},
        {Move, -40, 1, 0, 0}, // pushed back inside
        {Move, -65, 1, 0, 0},
        {Release, 0, 1, 0, 0}, // let go exactly at 65: no trigger
        {Press, 0, 1, 0, 0},
        {Move, -90, 0, 0, 0},
        {Release, 0, 2, 65, 1}, // the list stays open by 65
        {Press, 0, 2, 65, 1},
        {Move, 200, 2, 65, 1}, // scrolling while loading keeps the inset
        {Move, -120, 2, 65, 1},
        {Release, 0, 2, 65, 1}, // loading: no second trigger
        {Finish, 0, 1, 0, 1},
        {EndWithoutDrag, -80, 2, 65, 2}, // no scroll event set state 0 first
        {Finish, 0, 1, 0, 2},
    };
    int i = 0;
    for (const auto& s : steps) {
        switch (s.op) {
        case Press: finger.press(); break;
        case Move: finger.moveTo(s.y); break;
        case Release: finger.release(); break;
        case Finish:
            owner.loading = false;
            header->egoRefreshScrollViewDataSourceDidFinishedLoading(table);
            break;
        case EndWithoutDrag:
            // The offset is set with no finger down, so the end of the drag finds the list at -80
            // while state() is still 1. The header must judge by the offset, and goes straight
            // from 1 to 2.
            table->setContentOffset(QPointF(0, s.y));
            header->egoRefreshScrollViewDidEndDragging(table);
            break;
        }
        EXPECT_EQ(header->state(), s.state) << "step " << i;
        EXPECT_EQ(table->contentInset().top(), s.insetTop) << "step " << i;
        EXPECT_EQ(owner.triggers, s.triggers) << "step " << i;
        if (s.op == Move) {
            // Equality also shows that the list follows the finger one to one, with no damping
            // past the top.
            EXPECT_DOUBLE_EQ(table->contentOffset().y(), s.y) << "step " << i;
        }
        ++i;
    }
    // After loading the list rests at its top again; while loading it rested 65 open.
    EXPECT_DOUBLE_EQ(table->contentOffset().y(), 0);
}

TEST_F(RefreshTest, PulledHeaderShowsItsArrowSpinnerAndTexts)
{
    CRefreshTableHeadView* header = addHeader(&owner);
    EXPECT_EQ(header->statusLabel()->text(), QStringLiteral("Pull down to refresh"));
    // The arrow rests at half a turn and goes to 0 once a release would refresh; the footer's
    // arrow stands at half a turn in that pulled state instead.
    EXPECT_NEAR(header->arrowRotation(), M_PI, 1e-9);
    TableFinger finger(table);
    finger.press();
    finger.moveTo(-100);
    EXPECT_EQ(header->statusLabel()->text(), QStringLiteral("Release to refresh"));
    EXPECT_NEAR(header->arrowRotation(), 0, 1e-9);
    // The header's bottom edge follows the top of the pulled content.
    EXPECT_EQ(header->geometry().bottom() + 1, table->viewport()->geometry().top());
    // The pull of 100 moves the viewport down to 100, and the header fills the space above it.
    // QRect::bottom() is top + height - 1, which is why the check before this one adds 1 to get
    // the edge itself.
    EXPECT_EQ(table->viewport()->geometry().top(), 100);
    screen.shot(QStringLiteral("refresh-header-pulled"));
    finger.release();
    EXPECT_EQ(header->statusLabel()->text(), QStringLiteral("Loading…"));
    EXPECT_TRUE(header->arrowHidden());
    EXPECT_TRUE(header->spinnerAnimating());
    screen.shot(QStringLiteral("refresh-header-loading"));
    header->egoRefreshScrollViewDataSourceDidFinishedLoadingNoAnimation(table);
    EXPECT_FALSE(header->arrowHidden());
    EXPECT_FALSE(header->spinnerAnimating());
    EXPECT_NEAR(header->arrowRotation(), M_PI, 1e-9);
}

// In a list made narrow after the header was made (a pad's left pane, a
// phone) the texts stay whole and clear of the arrow, and keep their size
// where they fit.
TEST_F(RefreshTest, HeaderTextsStayWholeAndClearOfTheArrowInANarrowList)
{
    owner.lastUpdated = QDateTime(QDate(2026, 12, 17), QTime(19, 45, 30));
    CRefreshTableHeadView* header = addHeader(&owner);
    header->refreshLastUpdatedDate();
    for (const int width : {table->width(), 390, 300, 250}) {
        SCOPED_TRACE(width);
        table->resize(width, table->height());
        QCoreApplication::processEvents();
        TableFinger finger(table);
        finger.press();
        finger.moveTo(-100);
        // The narrow width has to reach the header first; otherwise the checks below would measure
        // labels laid out for the old width.
        ASSERT_EQ(header->width(), table->viewport()->width());
        for (platform::Label* l : {header->statusLabel(), header->lastUpdatedLabel()}) {
            SCOPED_TRACE(l->text().toStdString());
            ASSERT_FALSE(l->text().isEmpty());
            EXPECT_TRUE(header->rect().contains(l->geometry()));
            EXPECT_FALSE(l->geometry().intersects(header->arrowFrame()));
            QFontMetricsF shown(l->effectiveFont());
            EXPECT_LE(shown.horizontalAdvance(l->text()), l->width());
        }
        screen.shot(QStringLiteral("refresh-header-width-%1").arg(width));
        finger.release();
        // Release, finish and offset 0 bring the list back to rest, so the next width starts its
        // pull from the top.
        header->egoRefreshScrollViewDataSourceDidFinishedLoadingNoAnimation(table);
        table->setContentOffset(QPointF(0, 0));
    }
}

TEST_F(RefreshTest, WheelAtTheTopPullsAndTriggersWhenItRests)
{
    CRefreshTableHeadView* header = addHeader(&owner);
    // One notch is an angle of 120. The event carries no scroll phase, so the table is not told
    // when the turning ends and has to find that out by waiting, hence waitFor below.
    auto wheel = [this](int notches) {
        QWidget* vp = table->viewport();
        const QPointF at(50, 50);
        QWheelEvent ev(at, vp->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(vp, &ev);
    };
    // Down the list and back up: plain scrolling, no pull.
    wheel(-3);
    EXPECT_GT(table->contentOffset().y(), 0);
    wheel(3);
    EXPECT_DOUBLE_EQ(table->contentOffset().y(), 0);
    EXPECT_FALSE(table->isDragging());
    // Further up pulls; two notches (80) are past the threshold.
    wheel(1);
    EXPECT_TRUE(table->isDragging());
    // One notch pulls 40, short of 65, so the state stays 1; the second makes 80 and passes it.
    EXPECT_EQ(header->state(), 1);
    wheel(1);
    EXPECT_EQ(header->state(), 0);
    ASSERT_TRUE(testsupport::waitFor([&] { return owner.triggers == 1; }));
    EXPECT_EQ(header->state(), 2);
    EXPECT_FALSE(table->isDragging());
    EXPECT_DOUBLE_EQ(table->contentOffset().y(), -65);
}

TEST_F(RefreshTest, LastUpdateLineComesOnlyFromTheDelegate)
{
    const QString key = QString::fromLatin1(CRefreshTableView::kLastRefreshKey);
    // Without a date: an empty line and nothing stored.
    CRefreshTableHeadView* header = addHeader(&owner);
    EXPECT_TRUE(header->lastUpdatedLabel()->text().isEmpty());
    EXPECT_FALSE(platform::UserDefaults::standard().contains(key));

    // Made without a delegate: empty until the owner sets one and refreshes.
    owner.lastUpdated = QDateTime(QDate(2026, 1, 2), QTime(3, 4));
    CRefreshTableHeadView later(QRect(0, -650, 320, 650));
    EXPECT_TRUE(later.lastUpdatedLabel()->text().isEmpty());
    later.setM_Delegate(&owner);
    later.refreshLastUpdatedDate();
    EXPECT_EQ(later.lastUpdatedLabel()->text(), QStringLiteral("Last updated: 2026/01/02 03:04"));
    // The finished line is stored as shown, label text included, and not the date on its own.
    EXPECT_EQ(platform::UserDefaults::standard().value(key).toString(), later.lastUpdatedLabel()->text());
}

// A list made again shows the same line without writing the settings file
// again (a write flushed to the disk on the main thread); a new line is kept.
TEST_F(RefreshTest, AnUnchangedLastUpdateLineIsNotWrittenAgain)
{
    const QString key = QString::fromLatin1(CRefreshTableView::kLastRefreshKey);
    const QString path = platform::UserDefaults::filePath();
    owner.lastUpdated = QDateTime(QDate(2026, 1, 2), QTime(3, 4));
    addHeader(&owner);
    // A comment, which a rewrite of the file drops, tells whether it was written.
    platform::FileWriteQueue::waitForFile(path);
    // Settings are written through a queue, so the file is opened only after the wait. A late
    // write could otherwise drop the marker, and the test would blame the second header for it.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("; untouched\n");
    file.close();
    const QByteArray written = testsupport::readFile(path);

    CRefreshTableHeadView* again = addHeader(&owner);
    again->refreshLastUpdatedDate();
    EXPECT_EQ(again->lastUpdatedLabel()->text(), QStringLiteral("Last updated: 2026/01/02 03:04"));
    // Waiting again lets a write that was queued by mistake reach the file before the comparison;
    // otherwise the test could pass too early.
    platform::FileWriteQueue::waitForFile(path);
    EXPECT_EQ(testsupport::readFile(path), written) << "the settings file was written again";

    owner.lastUpdated = QDateTime(QDate(2026, 1, 2), QTime(3, 5));
    again->refreshLastUpdatedDate();
    EXPECT_EQ(platform::UserDefaults::standard().value(key).toString(), QStringLiteral("Last updated: 2026/01/02 03:05"));
    platform::FileWriteQueue::waitForFile(path);
    // A date one minute later must reach both the settings and the file, so skipping equal lines
    // does not hold back a real change.
    EXPECT_TRUE(testsupport::readFile(path).contains("03:05"));
}

TEST_F(RefreshTest, DelegateTextsReplaceAllOfTheHeaderButOnlyTheFootersPulledText)
{
    owner.ownTexts = true;
    CRefreshTableHeadView header(QRect(0, -650, 320, 650), &owner);
    CRefreshTableEndView footer(QRect(0, 0, 320, 65));
    footer.setM_Delegate(&owner);
    // Only the header is checked in this loop, as the footer takes the owner's text in state 0
    // alone; its three states are checked one by one below.
    for (int state : {0, 2, 1}) {
        header.setState(state);
        footer.setState(state);
        EXPECT_EQ(header.statusLabel()->text(), QStringLiteral("own %1").arg(state));
    }
    footer.setState(0);
    EXPECT_EQ(footer.statusLabel()->text(), QStringLiteral("own 0"));
    footer.setState(2);
    EXPECT_EQ(footer.statusLabel()->text(), QStringLiteral("Loading…"));
    footer.setState(1);
    EXPECT_EQ(footer.statusLabel()->text(), QStringLiteral("Pull up to refresh"));

    // Both languages have the texts.
    CLanguageManager::setGlobalLanguageType(1);
    // The footer is in state 1 already; setting it again must still fetch the text anew, as the
    // language changed in between.
    footer.setState(1);
    EXPECT_EQ(footer.statusLabel()->text(), QStringLiteral("上拉可以刷新"));
    CLanguageManager::setGlobalLanguageType(2);
}

TEST_F(RefreshTest, FooterTriggersWhenPulledUpPastTheEnd)
{
    auto* footer = new CRefreshTableEndView(QRect(0, int(table->contentHeight()), table->width(), 65));
    footer->setM_Delegate(&owner);
    table->addContentView(footer);
    footer->followScrollView(table);
    // The largest offset without pulling: the content's height less what is visible. The list is
    // put there first, so a pull of 65 or 80 is counted from the end.
    const qreal end = table->contentHeight() - table->visibleHeight();
    table->setContentOffset(QPointF(0, end));
    TableFinger finger(table);
    finger.press();
    finger.moveTo(end + 65);
    EXPECT_EQ(footer->state(), 1);
    // As with the header, exactly 65 is not enough: end + 65 leaves state 1, end + 80 gives 0.
    finger.moveTo(end + 80);
    EXPECT_EQ(footer->state(), 0);
    EXPECT_NEAR(footer->arrowRotation(), M_PI, 1e-9);
    EXPECT_EQ(footer->geometry().top(), table->viewport()->geometry().bottom() + 1);
    finger.release();
    EXPECT_EQ(owner.triggers, 1);
    EXPECT_EQ(footer->state(), 2);
    // The inset now opens the bottom by 65, so the list can rest at end + 65 with the footer in
    // view; when it goes back to 0, the offset returns to end.
    EXPECT_EQ(table->contentInset().bottom(), 65);
    EXPECT_DOUBLE_EQ(table->contentOffset().y(), end + 65);
    owner.loading = false;
    footer->egoRefreshScrollViewDataSourceDidFinishedLoading(table);
    EXPECT_EQ(table->contentInset().bottom(), 0);
    EXPECT_DOUBLE_EQ(table->contentOffset().y(), end);
}

} // namespace
