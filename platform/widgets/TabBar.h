/*
 * Pairs observable tab items, which hold title, images and badge, with the widget that shows them
 * in a row. The bar listens to the items it is given and repaints when one changes. Clicks only
 * produce a signal; which tab is highlighted is set from outside, so the owner can refuse a tap.
 */
#pragma once
#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace platform {

// What the tab bar shows for one screen.
class TabBarItem : public QObject {
    Q_OBJECT
public:
    explicit TabBarItem(QObject* parent = nullptr) : QObject(parent) {}

    QString title() const { return m_Title; }
    void setTitle(const QString& t);
    QImage image() const { return m_Image; }
    void setImage(const QImage& image);
    // While this is null, the selected tab is drawn with the plain image in the selected tint.
    QImage selectedImage() const { return m_SelectedImage; }
    void setSelectedImage(const QImage& image);
    QString badgeValue() const { return m_Badge; }
    void setBadgeValue(const QString& b);
    // Title colour for the selected state (invalid: the bar's tint).
    QColor selectedTitleColor() const { return m_SelectedTitleColor; }
    void setSelectedTitleColor(const QColor& c);

Q_SIGNALS:
    // Emitted by each setter, even when the value is the same as before.
    void changed();

private:
    QString m_Title;
    QImage m_Image;
    QImage m_SelectedImage;
    QString m_Badge;
    QColor m_SelectedTitleColor;
};

// The bar of tabs at the bottom of the tab bar screen.
class TabBar : public QWidget {
    Q_OBJECT
public:
    explicit TabBar(QWidget* parent = nullptr);

    // 49 points on a phone, 50 on a pad.
    static int barHeight();

    void setItems(const QList<TabBarItem*>& items);
    QList<TabBarItem*> items() const;
    int selectedIndex() const { return m_Selected; }
    void setSelectedIndex(int index);
    // An empty rectangle when there are no items or the index is out of range.
    QRect itemRect(int index) const;

    QColor tintColor() const { return m_Tint; }
    void setTintColor(const QColor& c);
    QColor unselectedItemTintColor() const { return m_Unselected; }
    void setUnselectedItemTintColor(const QColor& c);
    QColor barTintColor() const { return m_BarTint; }
    void setBarTintColor(const QColor& c);
    QImage backgroundImage() const { return m_BackgroundImage; }
    void setBackgroundImage(const QImage& image);
    bool isTranslucent() const { return m_Translucent; }
    void setTranslucent(bool on) { m_Translucent = on; update(); }
    // Taps reach the items only while the bar takes touches.
    bool isUserInteractionEnabled() const { return m_Interaction; }
    void setUserInteractionEnabled(bool on) { m_Interaction = on; }

    QSize sizeHint() const override { return QSize(320, barHeight()); }

Q_SIGNALS:
    // Sent on release, and only while interaction is enabled; the selection is still the old one
    // at that moment.
    void itemTapped(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int indexAt(const QPoint& pos) const;

    // The bar does not own its items: one deleted elsewhere turns null here and is skipped when
    // painting.
    QList<QPointer<TabBarItem>> m_Items;
    // The setter takes any number unchecked; one that matches no tab, such as -1, highlights none.
    int m_Selected = -1;
    // The tab under the last press, or -1 when there was none or the button has been released.
    int m_Pressed = -1;
    QColor m_Tint = QColor(0, 122, 255);
    QColor m_Unselected = QColor(146, 146, 146);
    // While invalid, the bar is filled with a light grey; a background image takes the place of
    // either colour.
    QColor m_BarTint;
    QImage m_BackgroundImage;
    bool m_Translucent = true;
    bool m_Interaction = true;
};

} // namespace platform
