/*
 * Declares a tab that wraps a label or an image view as its child and keeps its own background
 * pictures. Both forms share one action type and one way of painting. The child that was not asked
 * for stays null, so code that uses either pointer must test it first.
 */
#pragma once
#include <QImage>
#include <QWidget>
#include <functional>

namespace platform {
class ImageView;
class Label;
}

// One crumb of the folder path bar: a stretchable tab tinted with the skin's
// border colour behind a title or an image; a tap runs the action with the item.
class DTFolderItem : public QWidget {
    Q_OBJECT
public:
    using Action = std::function<void(DTFolderItem* item)>;

    // Both factories return an item without a parent; the caller must give it one or delete it.
    static DTFolderItem* itemWithFolderName(const QString& folderName, Action action);
    static DTFolderItem* itemWithImage(const QImage& image, Action action);
    DTFolderItem(const QString& folderName, Action action, QWidget* parent = nullptr);
    DTFolderItem(const QImage& image, Action action, QWidget* parent = nullptr);

    void setViewWithFolderName(const QString& folderName);
    void setViewWithImage(const QImage& image);
    void tapItem();
    bool isHightlighted() const { return m_Highlighted; }
    void setHightlighted(bool on);
    QString title() const;
    // Null until a folder name has been set.
    platform::Label* textLable() const { return m_Label; }
    QImage backgroundImage() const { return m_Background; }
    void setBackgroundImage(const QImage& image);
    QImage highlightedImage() const { return m_HighlightedImage; }
    void setHighlightedImage(const QImage& image);
    void setBackgroundImage(const QImage& image, const QImage& highlightedImage);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setUp();

    Action m_Action;
    platform::Label* m_Label = nullptr;
    platform::ImageView* m_Image = nullptr;
    QImage m_Background;
    // While this is null, a highlighted item is painted with m_Background.
    QImage m_HighlightedImage;
    bool m_Highlighted = false;
};
