/*
 * Builds a bar of character keys and sends each tapped one to a text view as a key press. The
 * constructor lays the keys out once at a base width and records their frames; resizeEvent always
 * scales from those frames, so repeated resizing adds up no rounding errors. m_Buttons and
 * m_BaseFrames are matched by index and must grow together. Until a text view is set, taps do
 * nothing.
 */
#include "editor/text/DLIDEKeyboardView.h"

#include "appearance/CControlPlaces.h"
#include "editor/text/CInputAccessoryDock.h"
#include "editor/text/KOSwipeButtonForImages.h"
#include "platform/widgets/Button.h"
#include "platform/core/Device.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QResizeEvent>
#include <cmath>

namespace {
const QString kArrow = QStringLiteral("\u279D");
}

QList<QStringList> DLIDEKeyboardView::defaultKeys()
{
    if (platform::Device::isPad())
        return {{kArrow, "{", "}", "[", "]", "(", ")", ">", "<", "@", "'", "\"", ":", "_"},
                {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "-", "/", "+", "*"}};
    return {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"}};
}

DLIDEKeyboardView* DLIDEKeyboardView::attachToTextView(QWidget* textView)
{
    auto* bar = new DLIDEKeyboardView(nullptr);
    bar->setTextView(textView);
    // A click on the bar keeps the keyboard in the input.
    bar->setFocusPolicy(Qt::ClickFocus);
    bar->setFocusProxy(textView);
    CInputAccessoryDock::setInputAccessoryView(textView, bar);
    return bar;
}

DLIDEKeyboardView::DLIDEKeyboardView(const QList<QStringList>* keys, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DLIDEKeyboardView"));
    // Docked under a page: what floats over the page keeps off its keys.
    CControlPlaces::markAsControl(this);
    const bool pad = platform::Device::isPad();
    m_Keys = keys ? *keys : defaultKeys();
    m_KKeysInRow = pad ? 14 : 10;
    m_BaseWidth = pad ? 768 : 320;
    resize(m_BaseWidth, pad ? 104 : 34);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pad ? QColor(191, 219, 230) : QColor(206, 219, 226));
    setPalette(pal);

    const qint64 n = m_KKeysInRow;
    const int m = pad ? 5 : 2;
    // The key side is what the gaps and a reserve of 6 leave, rounded down, and `left` centres the
    // row. On the phone layout (320 - 6 - 18) / 10 gives 29 and left is 6; on the pad (768 - 6 -
    // 65) / 14 gives 49 and left is 8.5.
    const int k = int((m_BaseWidth - 6 - (n - 1) * m) / n);
    const double left = (m_BaseWidth - n * k - (n - 1) * m) / 2.0;
    const int rows = pad ? 2 : 1;
    const QImage normal = KOSwipeButtonForImages::loadKeyImage(QStringLiteral("key.png"));
    const QImage pressed = KOSwipeButtonForImages::loadKeyImage(QStringLiteral("key-pressed.png"));
    const QMargins caps(6, 6, 6, 6);
    for (int r = 0; r < rows; ++r) {
        for (int i = 0; i < n; ++i) {
            auto* b = new platform::Button(this);
            // Keys must not take the focus, or a tap would pull it away from the text input.
            b->setFocusPolicy(Qt::NoFocus);
            // Tags repeat in the second row; the object name tells the rows apart.
            b->setProperty("tag", 100 + i);
            b->setObjectName(QStringLiteral("key%1_%2").arg(r).arg(i));
            // value() yields an empty string for a missing row or key, so a short list gives blank
            // keys, which handleTap ignores.
            const QString text = m_Keys.value(r).value(i);
            b->setTheKey(text);
            b->setTitle(text);
            b->setTitleColor(Qt::black);
            b->setBackgroundImage(normal, platform::Button::Normal, caps);
            b->setBackgroundImage(pressed, platform::Button::Highlighted, caps);
            const QRectF frame(left + i * (k + m), r == 0 ? 4 : k + 4, k, k);
            b->setGeometry(frame.toRect());
            m_Buttons.append(b);
            m_BaseFrames.append(frame);
            connect(b, &QAbstractButton::clicked, this, [this, b] { handleTap(b); });
        }
    }
    refreshButtons();
}

void DLIDEKeyboardView::refreshButtons()
{
    // Only the first m_KKeysInRow buttons, the top row, are retitled, from the selected row of
    // keys.
    const QStringList row = m_Keys.value(int(m_SelectedRow));
    for (int i = 0; i < m_KKeysInRow && i < m_Buttons.size(); ++i)
        m_Buttons[i]->setTitle(row.value(i));
}

void DLIDEKeyboardView::handleTap(platform::Button* button)
{
    if (!button || !m_TextView)
        return;
    const QString key = button->theKey();
    // The arrow key types two spaces instead of its own character.
    const QString text = key == kArrow ? QStringLiteral("  ") : key;
    if (text.isEmpty())
        return;
    // The text input takes the key as a typed one.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    // sendEvent delivers before it returns, so an event on the stack is enough.
    QCoreApplication::sendEvent(m_TextView, &press);
}

void DLIDEKeyboardView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The keys keep their share of the width (flexible margins and width).
    const double f = m_BaseWidth > 0 ? double(width()) / m_BaseWidth : 1.0;
    for (int i = 0; i < m_Buttons.size(); ++i) {
        const QRectF& b = m_BaseFrames[i];
        // Both edges are scaled and rounded, and the width is their difference, so neighbouring
        // keys keep even gaps. At twice the base width, a key from 6 to 35 runs from 12 to 70.
        // Heights and rows stay unscaled.
        const int x = int(std::lround(b.x() * f));
        m_Buttons[i]->setGeometry(x, int(b.y()), int(std::lround((b.x() + b.width()) * f)) - x, int(b.height()));
    }
}
