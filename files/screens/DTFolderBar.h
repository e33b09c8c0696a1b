#pragma once
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class DTFolderItem;
class QScrollArea;
namespace platform {
class ImageView;
}

class DTFolderBarDelegate {
public:
    virtual ~DTFolderBarDelegate() = default;
    // The display path to show ("My Code/games/snake").
    virtual QString getFolderSubPath() = 0;
    // The leading components up to the tapped item.
    virtual void clickToPathArray(const QStringList& components) = 0;
};

// The breadcrumb strip of the file manager: one item per component of the
// delegate's display path, overlapping by 22 points, scrolled so that the
// last one shows. Tapping an earlier item hands its leading components to
// the delegate; the last item (the shown folder) does nothing.
class DTFolderBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kOverlap = 22;

    static DTFolderBar* folderBarWithFrame(const QRect& frame, DTFolderBarDelegate* delegate, QWidget* parent = nullptr);
    explicit DTFolderBar(const QRect& frame = QRect(), QWidget* parent = nullptr);

    // Rebuilds the items from the delegate's path (nothing without a delegate).
    void addTheItems();
    void itemActionDo(DTFolderItem* item);

    DTFolderBarDelegate* theDelegate() const { return m_Delegate; }
    void setTheDelegate(DTFolderBarDelegate* delegate) { m_Delegate = delegate; }
    QStringList theSubPathCompose() const { return m_Components; }
    void setTheSubPathCompose(const QStringList& components) { m_Components = components; }
    QList<DTFolderItem*> folderItems() const;

    platform::ImageView* backgroundView() const { return m_Background; }
    QScrollArea* scrollView() const { return m_Scroll; }
    QWidget* contentView() const { return m_Content; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void scrollToEnd();

    platform::ImageView* m_Background = nullptr;
    QScrollArea* m_Scroll = nullptr;
    QWidget* m_Content = nullptr;
    QList<QPointer<DTFolderItem>> m_Items;
    DTFolderBarDelegate* m_Delegate = nullptr;
    QStringList m_Components;
};
