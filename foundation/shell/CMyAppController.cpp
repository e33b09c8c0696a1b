/*
 * Lists apps from a property list and opens an app's store page when its row is tapped. The
 * constructor loads the dictionaries and sorts their keys once; from then on a row number picks a
 * key, the key picks a dictionary, and static helpers take the text, icon or id from it. Being
 * static, those helpers also serve callers that have no controller. When there are no apps, a
 * label takes the table's place.
 */
#include "foundation/shell/CMyAppController.h"

#include "appearance/CImageManager.h"
#include "appearance/CMyUseCell.h"
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/engine/CPropertyFile.h"
#include "platform/core/Device.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/NavigationBar.h"

#include <QPainter>
#include <QPainterPath>
#include <QUrl>

#include <algorithm>

namespace {

QString& appSetPathOverride()
{
    static QString path;
    return path;
}

QString appText(const QVariantMap& app, const char* cn, const char* en)
{
    // The language is asked for at each call, so the text follows the language in force when a row
    // is filled.
    return app.value(QLatin1String(CLanguageManager::isCn() ? cn : en)).toString();
}

// The icon with rounded corners of radius 5 at its shown size.
QImage roundedAppIcon(const QImage& icon, int side)
{
    // A missing icon is passed through as it is, since a null image has nothing to draw.
    if (icon.isNull())
        return icon;
    const qreal scale = icon.devicePixelRatio() > 0 ? icon.devicePixelRatio() : 1;
    // Sized in device pixels to stay sharp: side 57 at a ratio of 2 gives 114 by 114. With the
    // ratio set on the image before painting starts, the drawing below still uses 0 to 57.
    QImage out(QSize(side, side) * scale, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(scale);
    // A new QImage holds uninitialised pixels, and the corners outside the clip are never painted,
    // so they must be cleared here.
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), 5, 5);
    p.setClipPath(clip);
    p.drawImage(QRectF(0, 0, side, side), icon);
    return out;
}

} // namespace

CMyAppController::CMyAppController(const QString& nibName, QObject* parent)
    : CBaseViewControllerForTableView(nibName, parent)
{
    m_Apps = loadAppDicts();
    // The row count comes from the keys and the contents from the map, so both must be replaced
    // together.
    m_Keys = sortedKeys(m_Apps);
}

CMyAppController* CMyAppController::createMyAppController()
{
    return new CMyAppController(CFunction::changeNibName(QStringLiteral("CMyAppController")));
}

QString CMyAppController::appSetPath()
{
    const QString& path = appSetPathOverride();
    // Tests for null and not for empty: only a null string brings back the default path.
    return path.isNull() ? CFunction::getPabSysSetFullPath(QStringLiteral("appset.plist")) : path;
}

void CMyAppController::setAppSetPathForTesting(const QString& path)
{
    appSetPathOverride() = path;
}

QVariantMap CMyAppController::loadAppDicts()
{
    const QVariant read = CPropertyFile::readPropertyFromFullFile(appSetPath());
    QVariantMap apps;
    // A file that gives no dictionary at its root yields an empty list, not an error.
    if (read.typeId() != QMetaType::QVariantMap)
        return apps;
    const QVariantMap all = read.toMap();
    for (auto it = all.constBegin(); it != all.constEnd(); ++it) {
        // Entries that are not dictionaries are dropped, so they make no blank rows.
        if (it.value().typeId() == QMetaType::QVariantMap)
            apps.insert(it.key(), it.value());
    }
    return apps;
}

QStringList CMyAppController::sortedKeys(const QVariantMap& apps)
{
    QStringList keys = apps.keys();
    // Compares character by character and with case, so "10" comes before "2" and "B" before "a".
    std::sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    return keys;
}

QString CMyAppController::appName(const QVariantMap& app)
{
    return appText(app, "cnname", "enname");
}

QString CMyAppController::appDesc(const QVariantMap& app)
{
    return appText(app, "cndesc", "endesc");
}

QString CMyAppController::appIconName(const QVariantMap& app)
{
    const QString icon = app.value(QStringLiteral("icon")).toString();
    // Without an icon the result is empty, not the bare folder "appicon/".
    return icon.isEmpty() ? QString() : QStringLiteral("appicon/%1").arg(icon);
}

QString CMyAppController::appID(const QVariantMap& app)
{
    return app.value(QStringLiteral("id")).toString();
}

QString CMyAppController::storeUrl(const QString& appId)
{
    if (appId.isEmpty())
        return QString();
    // The id stays one part of the address whatever it holds.
    const QString id = QString::fromLatin1(QUrl::toPercentEncoding(appId));
    // The encoded id takes the place of "%@" in the address template; an id of "12/3" goes in as
    // "12%2F3".
    return CGlobals::getGlobals()->getAppGetUrlItmsApps().replace(QLatin1String("%@"), id);
}

bool CMyAppController::goToAppStoreDo(const QString& appId)
{
    const QString url = storeUrl(appId);
    // Without an id the address is empty, and the answer is false with no attempt to open
    // anything.
    return !url.isEmpty() && CFunction::appOpenTheUrl(QUrl(url));
}

QString CMyAppController::getKey(int row) const
{
    // value() gives an empty key for a row outside the list, where plain indexing would be
    // invalid.
    return m_Keys.value(row);
}

QVariantMap CMyAppController::getOneKeyValues(int row) const
{
    return m_Apps.value(getKey(row)).toMap();
}

QString CMyAppController::getAppName(int row) const
{
    return appName(getOneKeyValues(row));
}

QString CMyAppController::getAppDesc(int row) const
{
    return appDesc(getOneKeyValues(row));
}

QString CMyAppController::getAppIconName(int row) const
{
    return appIconName(getOneKeyValues(row));
}

QString CMyAppController::getAppID(int row) const
{
    return appID(getOneKeyValues(row));
}

void CMyAppController::loadView()
{
    CBaseViewControllerForTableView::loadView();
    // The content view is the parent, so Qt deletes the label with it. It is made here because
    // viewDidLoad and the later layout and reload steps use it without a null test.
    m_Empty = new platform::Label(m_ContentViewForAllInterface());
    m_Empty->setObjectName(QStringLiteral("m_EmptyLabel"));
    m_Empty->setAlignment(Qt::AlignCenter);
    m_Empty->setNumberOfLines(0);
}

void CMyAppController::viewDidLoad()
{
    CBaseViewControllerForTableView::viewDidLoad();
    CReInterface::changeNavigationBarTitleNormal(CLanguageManager::getGlobalValueByKey(QStringLiteral("recommend")),
                                                 m_NavigationItem());
    m_TableView()->setBackgroundColor(QColor());
    m_Empty->setText(CLanguageManager::getGlobalValueByKey(QStringLiteral("noOtherApps")));
    changeTextColor();
    reloadTable();
}

void CMyAppController::viewWillLayoutSubviews()
{
    CBaseViewControllerForTableView::viewWillLayoutSubviews();
    // Keeps 20 free on each side: a content width of 320 leaves 280 for the text.
    if (QWidget* content = m_ContentViewForAllInterface())
        m_Empty->setGeometry(content->rect().adjusted(20, 0, -20, 0));
}

void CMyAppController::changeTextColor()
{
    CSkinManager::changeCellGreyLabelText(m_Empty);
}

void CMyAppController::reloadTable()
{
    m_TableView()->reloadData();
    // One flag drives both widgets, so the label and the table are not shown together.
    const bool empty = m_Keys.isEmpty();
    m_Empty->setVisible(empty);
    m_TableView()->setVisible(!empty);
}

int CMyAppController::numberOfRowsInSection(platform::TableView*, int)
{
    return int(m_Keys.size());
}

qreal CMyAppController::heightForRowAtIndexPath(platform::TableView*, const platform::IndexPath&)
{
    // The base heights leave room around the icon set in cellForRowAtIndexPath: 92 for 72 on a
    // pad, 80 for 57 elsewhere. If the icon sizes grow, these must grow too.
    return (platform::Device::isPad() ? 92 : 80) + CSkinManager::addTheHeightUseTextSizeForCell();
}

void CMyAppController::cellForRowAtIndexPath(platform::TableView*, const platform::IndexPath& indexPath,
                                             platform::TableViewCell& cell)
{
    CMyUseCell row;
    row.flushMyCellDo();
    row.style = platform::TableViewCell::Style::Subtitle;
    row.text = getAppName(indexPath.row);
    row.detailText = getAppDesc(indexPath.row);
    row.detailTextColor = CSkinManager::getSkinManager()->textNoImportColor();
    const int side = platform::Device::isPad() ? 72 : 57;
    row.image = roundedAppIcon(CImageManager::getOrCreatePubImage(getAppIconName(indexPath.row), false), side);
    // Must be the side the icon was rounded for, or the picture would be scaled again and its
    // corner radius would change.
    row.imageSide = side;
    cell = row;
}

void CMyAppController::didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath);
    // A row without an id just loses its highlight, as goToAppStoreDo then opens nothing.
    goToAppStoreDo(getAppID(indexPath.row));
}
