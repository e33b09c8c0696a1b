#pragma once
#include <QList>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QWidget>

namespace platform {
class Button;
}

// A bar of plain keys over the keyboard of a text input: digits on a
// phone; symbols and digits in two rows on a pad. Each key types its text
// as a typed key would ("➝" types two spaces).
class DLIDEKeyboardView : public QWidget {
    Q_OBJECT
public:
    // Makes a bar with the default keys the input's accessory view.
    static DLIDEKeyboardView* attachToTextView(QWidget* textView);
    static QList<QStringList> defaultKeys();

    // Null takes the default keys.
    explicit DLIDEKeyboardView(const QList<QStringList>* keys = nullptr, QWidget* parent = nullptr);

    void refreshButtons();
    void handleTap(platform::Button* button);
    bool enableInputClicksWhenVisible() const { return true; }

    QWidget* textView() const { return m_TextView; }
    void setTextView(QWidget* textView) { m_TextView = textView; }
    const QList<QStringList>& keys() const { return m_Keys; }
    qint64 selectedRow() const { return m_SelectedRow; }
    qint64 keysInRow() const { return m_KKeysInRow; }
    // The buttons, row by row.
    const QList<platform::Button*>& buttons() const { return m_Buttons; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QList<QStringList> m_Keys;
    qint64 m_KKeysInRow = 10;
    QPointer<QWidget> m_TextView;
    qint64 m_SelectedRow = 0;
    QList<platform::Button*> m_Buttons;
    QList<QRectF> m_BaseFrames;
    int m_BaseWidth = 0;
};
