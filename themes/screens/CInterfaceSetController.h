#pragma once
#include "foundation/shell/CBaseViewController.h"
#include "themes/screens/CThumbImageView.h"

#include <QList>
#include <QPointer>
#include <QStringList>

class QScrollArea;
namespace platform {
class BarButtonItem;
class Button;
}

// The tab-bar order page: the main tab bar's tabs as a grid of thumbnails the
// user drags into a new order or deletes while editing. Leaving editing
// stores the order (globaltabbars.plist) and rebuilds the main tab bar;
// "Reset" puts back the default order at once.
class CInterfaceSetController : public CBaseViewController, public CThumbImageViewDelegate {
    Q_OBJECT
public:
    static CInterfaceSetController* createInterfaceSetController();
    explicit CInterfaceSetController(const QString& nibName = QStringLiteral("CInterfaceSetController"),
                                     QObject* parent = nullptr);

    // The text key of a tab's caption; empty for a tab it does not know.
    static QString getTypeName(const QString& tabKey);
    // The grid for a screen width: its columns, the padding between them,
    // and the top left corner of the home of the thumbnail at a 0-based place.
    static int gridColumns(qreal width);
    static qreal gridPadding(qreal width);
    static QPointF gridOrigin(int index, qreal width);

    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void willAnimateRotationToInterfaceOrientation(platform::InterfaceOrientation orientation,
                                                   double duration) override;
    void gotoBackDoSomething() override;

    bool isEditing() const { return m_IsEdit; }
    // Entering makes the thumbnails movable and takes the page's back
    // gestures away; leaving reverses that and stores the order.
    void setEditing(bool on);
    // The default order, stored at once (also while editing).
    void reSetTabbars();
    // The order the thumbnails stand in now, deleted ones left out.
    QStringList currentOrder() const;

    QScrollArea* m_ThumbScrollView() const { return m_Scroll; }
    QList<CThumbImageView*> m_AllThumbViews() const;
    platform::Button* m_ReSetButton() const { return m_Reset; }
    platform::BarButtonItem* m_EditItem() const { return m_Edit; }

    // Thumbnail delegate.
    void thumbImageViewMoved(CThumbImageView* view) override;
    void onDeleteButtonPressed(CThumbImageView* view) override;
    void startThumbImageEdit() override;

private:
    void createThumbViews(const QStringList& order);
    void placeThumbViews();
    // The home of a place (1-based tag) on the current grid; a thumbnail
    // shown enlarged gets an enlarged home.
    QRectF homeFor(const CThumbImageView* view) const;
    void saveOrder();
    void changeEditItem();
    qreal gridWidth() const;

    QScrollArea* m_Scroll = nullptr;
    QWidget* m_ThumbContent = nullptr;
    platform::Button* m_Reset = nullptr;
    platform::BarButtonItem* m_Edit = nullptr;
    QList<QPointer<CThumbImageView>> m_Thumbs;
    bool m_IsEdit = false;
    qreal m_PlacedWidth = -1;
};
