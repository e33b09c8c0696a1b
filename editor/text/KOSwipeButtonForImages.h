#pragma once
#include "editor/text/KOSwipeButtonForHaveFiveItem.h"

#include <QImage>

// A command key: five images drawn as templates in the skin's text colour
// (the highlighted one in the click colour); each item sends its symbol.
class KOSwipeButtonForImages : public KOSwipeButtonForHaveFiveItem {
    Q_OBJECT
public:
    static KOSwipeButtonForImages* createKOSwipeButtonForImages(const QRect& frame, const QStringList& keys,
                                                                const QStringList& imageNames,
                                                                KOSwipeButtonBaseDelegate* delegate,
                                                                bool IsHaveCopySwipeButton);
    explicit KOSwipeButtonForImages(QWidget* parent = nullptr);

    void setTheImageNames(const QStringList& imageNames);
    const QStringList& imageNames() const { return m_ImageNames; }
    int selectedIndex() const override { return m_SelectIndex; }
    void createKoSwipeButtonForHaveFiveItem() override;
    void changeTextOrBackColor() override;
    // The image of an item, loaded from the app's images (null when missing).
    static QImage loadKeyImage(const QString& name);

protected:
    void applySelectIndex(int index) override;
    QString textToSend() const override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* createOneImageView(int index);
    void refreshImages();

    // What an item shows now: its image, size, pixel ratio and tint.
    struct Drawn {
        qint64 image = 0;
        QSize size;
        qreal dpr = 0;
        QRgb tint = 0;
        bool operator==(const Drawn&) const = default;
    };

    int m_SelectIndex = -1;
    QStringList m_ImageNames;
    QList<QImage> m_Images;
    QList<Drawn> m_Drawn;
};
