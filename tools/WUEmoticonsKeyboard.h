#pragma once
#include "tools/WUEmoticonsKeyboardKeyCell.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QSizeF>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class CEmojiScrollView;
class CMyPageControl;
namespace platform {
class Button;
}

// The grid of a group's keys: equal items in pages that scroll sideways.
struct WUEmoticonsKeyboardKeysPageFlowLayout {
    QSizeF itemSize;
    qreal itemSpacing = 0;
    qreal lineSpacing = 0;
};

// One group (one tab) of the keyboard: its keys (the title is also the text
// typed), its grid and key kind (the keyboard's defaults when unset) and
// the tab's icon.
struct WUEmoticonsKeyboardKeyItemGroup {
    QString title;
    QStringList keyItems;
    std::optional<WUEmoticonsKeyboardKeysPageFlowLayout> textLayout;
    std::optional<WUEmoticonsKeyboardKeyCell::Kind> keyItemCellClass;
    QImage image;
    // A view laid behind the group's keys, the size of the grid's pages.
    QImage backgroundPattern;
};

// The emoji keyboard: a panel docked at the bottom of the window of the
// text input it is attached to, with the keys of the chosen group in
// pages, a tab per group, a key that switches back to the typing keyboard
// (detaches) and a delete key. A key types its text at the input's cursor
// (over a selection); delete removes the whole character before the cursor
// (an emoji with its modifiers, a flag), never half of one.
class WUEmoticonsKeyboard : public QWidget {
    Q_OBJECT
public:
    // (group, cell that was pressed or null, cell pressed now or null).
    using PressedKeyCellChanged = std::function<void(const WUEmoticonsKeyboardKeyItemGroup* group,
                                                     WUEmoticonsKeyboardKeyCell* fromCell,
                                                     WUEmoticonsKeyboardKeyCell* toCell)>;
    static constexpr int kToolbarHeight = 40;
    static constexpr int kDotsHeight = 14;

    explicit WUEmoticonsKeyboard(QWidget* parent = nullptr);

    void setKeyItemGroups(const QList<WUEmoticonsKeyboardKeyItemGroup>& groups);
    const QList<WUEmoticonsKeyboardKeyItemGroup>& keyItemGroups() const { return m_Groups; }
    void setKeyItemGroupPressedKeyCellChangedCallback(PressedKeyCellChanged callback)
    {
        m_PressedChanged = std::move(callback);
    }
    void setInputModeSwitchKeyItemImages(const QImage& normal, const QImage& highlighted);
    void setBackspaceKeyItemImages(const QImage& normal, const QImage& highlighted);
    void setBackgroundColor(const QColor& color);
    // The layout used when a group brings none.
    WUEmoticonsKeyboardKeysPageFlowLayout defaultLayout() const;

    int selectedGroup() const { return m_Selected; }
    void selectGroup(int index);
    QList<WUEmoticonsKeyboardKeyCell*> visibleCells() const { return m_Cells; }
    CEmojiScrollView* keysView() const { return m_Keys; }
    platform::Button* backspaceButton() const { return m_Backspace; }
    platform::Button* switchButton() const { return m_Switch; }
    QList<platform::Button*> groupButtons() const { return m_Tabs; }
    WUEmoticonsKeyboardKeyCell* pressedCell() const { return m_Pressed; }

    // Docks the keyboard in the input's window and types into the input (a
    // QLineEdit, QPlainTextEdit or QTextEdit); another input is let go.
    void attachToTextInput(QWidget* input);
    void detach();
    QWidget* textInput() const { return m_Input; }

    // What a key and the delete key do to the input.
    void inputText(const QString& text);
    void backspace();
    static void insertText(QWidget* input, const QString& text);
    static void deleteBackward(QWidget* input);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutKeys();
    void layoutToolbar();
    void place();
    void setPressedCell(WUEmoticonsKeyboardKeyCell* cell);

    QList<WUEmoticonsKeyboardKeyItemGroup> m_Groups;
    int m_Selected = -1;
    CEmojiScrollView* m_Keys;
    CMyPageControl* m_Dots;
    QWidget* m_Toolbar;
    platform::Button* m_Switch;
    platform::Button* m_Backspace;
    QList<platform::Button*> m_Tabs;
    QList<WUEmoticonsKeyboardKeyCell*> m_Cells;
    QWidget* m_PageBackground = nullptr;
    QPointer<WUEmoticonsKeyboardKeyCell> m_Pressed;
    PressedKeyCellChanged m_PressedChanged;
    QPointer<QWidget> m_Input;
};
