#pragma once
#include "platform/widgets/BarButtonItem.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace platform {

// What a navigation bar shows for one screen: a title or title view, and
// the items at its left and right.
class NavigationItem : public QObject {
    Q_OBJECT
public:
    explicit NavigationItem(QObject* parent = nullptr) : QObject(parent) {}

    QString title() const { return m_Title; }
    void setTitle(const QString& title);
    QWidget* titleView() const { return m_TitleView; }
    void setTitleView(QWidget* view);
    BarButtonItem* leftBarButtonItem() const { return m_Left.isEmpty() ? nullptr : m_Left.first().data(); }
    BarButtonItem* rightBarButtonItem() const { return m_Right.isEmpty() ? nullptr : m_Right.first().data(); }
    void setLeftBarButtonItem(BarButtonItem* item);
    void setRightBarButtonItem(BarButtonItem* item);
    QList<BarButtonItem*> leftBarButtonItems() const;
    QList<BarButtonItem*> rightBarButtonItems() const;
    void setLeftBarButtonItems(const QList<BarButtonItem*>& items);
    void setRightBarButtonItems(const QList<BarButtonItem*>& items);
    bool hidesBackButton() const { return m_HidesBackButton; }
    void setHidesBackButton(bool on) { m_HidesBackButton = on; Q_EMIT changed(); }

Q_SIGNALS:
    void changed();

private:
    void adopt(BarButtonItem* item);

    QString m_Title;
    QPointer<QWidget> m_TitleView;
    QList<QPointer<BarButtonItem>> m_Left;
    QList<QPointer<BarButtonItem>> m_Right;
    bool m_HidesBackButton = false;
};

// The bar at the top of a screen: shows the top item of its stack, on a
// background colour or picture.
class NavigationBar : public QWidget {
    Q_OBJECT
public:
    // The room at each end of the bar and after each item beside the title.
    static constexpr int kMargin = 8;
    static constexpr int kItemGap = 6;
    static constexpr int kHeight = 44;

    struct Appearance {
        QColor backgroundColor;
        QImage backgroundImage;
        bool noBackgroundEffect = true;
    };

    explicit NavigationBar(QWidget* parent = nullptr);

    void setItems(const QList<NavigationItem*>& items);
    void pushNavigationItem(NavigationItem* item);
    void popNavigationItem();
    NavigationItem* topItem() const;
    QList<NavigationItem*> items() const;
    // A back item shown at the left when the stack holds more than one item
    // and the top item has no left item of its own.
    void setBackAction(std::function<void()> action) { m_BackAction = std::move(action); }

    QColor barTintColor() const { return m_BarTintColor; }
    void setBarTintColor(const QColor& c);
    QColor tintColor() const { return m_TintColor; }
    void setTintColor(const QColor& c);
    QImage backgroundImage() const { return m_BackgroundImage; }
    void setBackgroundImage(const QImage& image);
    void setShadowImageHidden(bool hidden);
    bool isTranslucent() const { return m_Translucent; }
    void setTranslucent(bool on) { m_Translucent = on; update(); }
    void setBackgroundColor(const QColor& c);
    QColor backgroundColor() const { return m_BackgroundColor; }
    const Appearance& standardAppearance() const { return m_Standard; }
    void setStandardAppearance(const Appearance& a);
    void setScrollEdgeAppearance(const Appearance& a) { m_ScrollEdge = a; }

    QSize sizeHint() const override { return QSize(320, kHeight); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void relayout();

    QList<QPointer<NavigationItem>> m_Items;
    QList<QPointer<QWidget>> m_Shown;
    QPointer<QWidget> m_TitleLabel;
    QPointer<QWidget> m_BackButton;
    std::function<void()> m_BackAction;
    QColor m_BarTintColor;
    QColor m_TintColor = QColor(0, 122, 255);
    QColor m_BackgroundColor;
    QImage m_BackgroundImage;
    bool m_ShadowHidden = false;
    bool m_Translucent = false;
    Appearance m_Standard;
    Appearance m_ScrollEdge;
};

} // namespace platform
