/*
 * Supplies the table, skin and row count shared by the popover lists. The table is created when
 * the view loads, with this object as both its data source and its delegate, and it takes its rows
 * from m_ArrayDatas. Subclasses fill m_ArrayDatas and call fillCell for the common look, then add
 * their own cell style and choice handling.
 */
#include "appearance/DemoTableControllerBase.h"

#include "appearance/CImageManager.h"
#include "appearance/CSkinManager.h"
#include "foundation/ui/CFunction.h"
#include "platform/core/ImageRendering.h"

#include <QScrollBar>

DemoTableControllerBase::DemoTableControllerBase(platform::TableView::Style style, QObject* parent)
    : platform::ViewController(QString(), parent), m_Style(style)
{
}

DemoTableControllerBase::~DemoTableControllerBase()
{
    // The table holds this object as source and delegate, so both are cleared before it goes. The
    // check avoids loading a table just to detach it.
    if (isViewLoaded()) {
        tableView()->setDataSource(nullptr);
        tableView()->setTableDelegate(nullptr);
    }
}

platform::TableView* DemoTableControllerBase::tableView()
{
    // The cast holds because loadView installs a platform::TableView as the view; a subclass with
    // another kind of view would break it.
    return static_cast<platform::TableView*>(view());
}

void DemoTableControllerBase::loadView()
{
    auto* table = new platform::TableView(m_Style);
    table->setDataSource(this);
    table->setTableDelegate(this);
    setView(table);
}

void DemoTableControllerBase::viewDidLoad()
{
    platform::TableView* table = tableView();
    CSkinManager::changeTableSeparatorLineAndColor(table);
    table->setBackgroundColor(CSkinManager::getSkinManager()->specialBackColor2());
    table->setBackgroundImage(QImage());
    // A thin bar in the skin's faded text colour, as the list is narrow.
    const QColor handle = CSkinManager::getSkinManager()->textNoImportColor();
    // The inner template is completed first and then replaces %1 in the style sheet: a colour of
    // 10, 20, 30 with alpha 128 becomes rgba(10, 20, 30, 128).
    table->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: transparent; width: 6px; margin: 2px 1px; }"
                       "QScrollBar::handle:vertical { background: %1; border-radius: 2px; min-height: 24px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
            .arg(QStringLiteral("rgba(%1, %2, %3, %4)").arg(handle.red()).arg(handle.green()).arg(handle.blue()).arg(handle.alpha())));
    table->reloadData();
}

bool DemoTableControllerBase::shouldAutorotate()
{
    return CFunction::shouldAutorotate();
}

int DemoTableControllerBase::supportedInterfaceOrientations()
{
    return CFunction::supportedInterfaceOrientations();
}

int DemoTableControllerBase::numberOfRowsInSection(platform::TableView*, int)
{
    return int(m_ArrayDatas.size());
}

qreal DemoTableControllerBase::heightForRowAtIndexPath(platform::TableView*, const platform::IndexPath&)
{
    return 50 + CSkinManager::addTheHeightUseTextSizeForCell();
}

void DemoTableControllerBase::resetTableValues(const QVariantList& values)
{
    // Rows set before the view is loaded need no reload here, since viewDidLoad ends with one.
    m_ArrayDatas = values;
    if (isViewLoaded())
        tableView()->reloadData();
}

QColor DemoTableControllerBase::markerColor(int row)
{
    return CSkinManager::getSkinManager()->cellPointcolor(row);
}

void DemoTableControllerBase::fillCell(platform::TableViewCell& cell, int row, const QString& text)
{
    CSkinManager* skin = CSkinManager::getSkinManager();
    cell.backgroundColor = QColor();
    cell.text = text;
    // The skin's normal label style: the faded text colour, two points smaller.
    cell.textColor = skin->textNormalColor();
    cell.font = CSkinManager::fontForSizeOrType(1, tableView()->cellFont());
    // The icon is marked as a template and its colour is given apart from it in imageTint, so one
    // picture serves the marker colours of different rows.
    cell.image = platform::ImageRendering::withMode(
        CImageManager::getOrCreatePubColorImage(QStringLiteral("node/tableicon.png"), true),
        platform::ImageRendering::Mode::Template);
    cell.imageTint = markerColor(row);
}
