#pragma once
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QWidget>

namespace platform {
class Button;
}

// Hears the choice of a page of emoji buttons.
class facialViewDelegate {
public:
    virtual ~facialViewDelegate() = default;
    virtual void selectedFacialView(const QString& text) = 0;
};

// One page of the emoji picker: 40 x 40 cells, C = W div 40 columns (W the
// screen width) and 4 rows; a page holds 4C - 1 emoji and the delete key.
class FacialView : public QWidget {
    Q_OBJECT
public:
    // The text the delete key reports.
    static QString deleteKeyText();
    static constexpr int kDeleteTag = 10000;
    static constexpr int kCellSize = 40;
    static constexpr int kRows = 4;
    // Columns and emoji per page for a screen width.
    static int columnsFor(int screenWidth) { return screenWidth / kCellSize; }
    static int emojisPerPageFor(int screenWidth) { return kRows * columnsFor(screenWidth) - 1; }

    // A page for the list (a shared copy, so clearing Emoji leaves it whole).
    FacialView(const QRect& frame, const QStringList& faces, QWidget* parent = nullptr);

    facialViewDelegate* delegate() const { return m_Delegate; }
    void setDelegate(facialViewDelegate* delegate) { m_Delegate = delegate; }

    // Adds a cell: type 1 the delete key, else the emoji at the index.
    void createButton(const QRect& frame, int type, int index);
    void loadFacialView(int page);
    void selected(platform::Button* button);

private:
    facialViewDelegate* m_Delegate = nullptr;
    QStringList m_Faces;
};
