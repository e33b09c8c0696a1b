#pragma once
#include "editor/text/KOSwipeButtonBase.h"

#include <QList>
#include <QPointer>
#include <QStringList>

// A key with five items: a tap gives item 2 (the centre), a short swipe
// towards a corner the item there (0 top-left, 1 top-right, 3 bottom-left,
// 4 bottom-right). While pressed an enlarged copy shows over the top screen.
class KOSwipeButtonForHaveFiveItem : public KOSwipeButtonBase {
    Q_OBJECT
public:
    explicit KOSwipeButtonForHaveFiveItem(QWidget* parent = nullptr);
    ~KOSwipeButtonForHaveFiveItem() override;

    // The item a touch that began at `begin` and is now at `current`
    // points to: 2 within 20 points, a corner up to 250 points, else -1.
    static int swipeIndex(const QPointF& begin, const QPointF& current);
    // The frame of item 0-4 for a key of this size.
    static QRect itemFrame(const QSize& keySize, int index);

    const QStringList& saveKeys() const { return m_SaveKeys; }
    const QList<QWidget*>& fiveItems() const { return m_FiveItems; }
    KOSwipeButtonForHaveFiveItem* copySelf() const { return m_KoSwipeButtonForHaveFiveItem; }

    // Makes the enlarged copy (subclasses; nothing here).
    virtual void createKoSwipeButtonForHaveFiveItem() {}
    // Where the enlarged copy shows, in main-window coordinates.
    static QRect countFrame();
    void changeCopySelfForTouchBegin();
    void changeCopySelfForTouchEnd();
    // Highlights item 0-4, or none with -1 (the copy too).
    void selectIndex(int index);
    virtual int selectedIndex() const = 0;

    void touchesBegan(const QPointF& point) override;
    void touchesMoved(const QPointF& point) override;
    void touchesEnded(const QPointF& point) override;
    void touchesCancelled() override;
    void changeTextOrBackColor() override;

protected:
    // Highlights the item in this key only and remembers it.
    virtual void applySelectIndex(int index) = 0;
    // The text a release sends, or empty.
    virtual QString textToSend() const = 0;
    void resizeEvent(QResizeEvent* event) override;
    void layoutItems();
    void setCopySelf(KOSwipeButtonForHaveFiveItem* copy);

    QList<QWidget*> m_FiveItems;
    QStringList m_SaveKeys;
    QPointer<KOSwipeButtonForHaveFiveItem> m_KoSwipeButtonForHaveFiveItem;
    bool m_HadCopy = false;
};
