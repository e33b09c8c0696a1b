/*
 * Combines a line edit and an optional cancel button into one search field. Typing, Return, focus
 * and the cancel button are passed on as the bar's own signals, and the bar does no searching
 * itself. relayout() sets the geometry of both children by hand, so changes that affect the room
 * they need have to end in it.
 */
#include "platform/widgets/SearchBar.h"

#include "platform/widgets/FocusRing.h"

#include "platform/widgets/Button.h"
#include "platform/widgets/FieldColours.h"

#include <QEvent>
#include <QLineEdit>

namespace platform {

SearchBar::SearchBar(QWidget* parent) : QWidget(parent)
{
    m_Field = new QLineEdit(this);
    m_Field->setClearButtonEnabled(true);
    m_Field->setObjectName(QStringLiteral("SearchField"));
    QFont f = m_Field->font();
    f.setPixelSize(16);
    m_Field->setFont(f);
    setFieldBorderColor(QColor());
    m_Field->installEventFilter(this);
    connect(m_Field, &QLineEdit::textChanged, this, &SearchBar::textDidChange);
    connect(m_Field, &QLineEdit::returnPressed, this, &SearchBar::searchButtonClicked);
    m_Cancel = new Button(this);
    m_Cancel->setTitle(QStringLiteral("Cancel"));
    m_Cancel->setObjectName(QStringLiteral("SearchCancel"));
    m_Cancel->hide();
    connect(m_Cancel, &QAbstractButton::clicked, this, &SearchBar::cancelButtonClicked);
    // Comes after both children exist, because the resize leads to relayout(), which uses them.
    resize(320, kHeight);
}

QString SearchBar::text() const
{
    return m_Field->text();
}

void SearchBar::setText(const QString& text)
{
    // Also emits textDidChange when the text differs, since the bar forwards textChanged, which
    // does not tell typing from code.
    m_Field->setText(text);
}

QString SearchBar::placeholder() const
{
    return m_Field->placeholderText();
}

void SearchBar::setPlaceholder(const QString& text)
{
    m_Field->setPlaceholderText(text);
}

void SearchBar::setCancelTitle(const QString& title)
{
    m_Cancel->setTitle(title);
    // The button's width follows its title, so the field has to make room again.
    relayout();
}

// The second argument is ignored; the button appears or goes at once.
void SearchBar::setShowsCancelButton(bool on, bool)
{
    m_ShowsCancel = on;
    m_Cancel->setVisible(on);
    relayout();
}

void SearchBar::setFieldBorderColor(const QColor& color)
{
    // The colours are written into the style sheet as text, so later changes to them show only
    // after another call. An invalid colour means no border. The focus rule trades padding for
    // border: 2 + 3 equals 1 + 4, so text in a bordered field does not shift on focus.
    const QColor tint = fieldColor();
    // With the focus, a frame in the focus colour.
    m_Field->setStyleSheet(QStringLiteral("QLineEdit { background: rgba(%1,%2,%3,%4); border: %5;"
                                          " border-radius: 9px; padding: 4px 10px; }"
                                          " QLineEdit:focus { border: 2px solid %6; padding: 3px 9px; }")
                               .arg(tint.red())
                               .arg(tint.green())
                               .arg(tint.blue())
                               .arg(tint.alpha())
                               .arg(color.isValid() ? QStringLiteral("1px solid ") + color.name()
                                                    : QStringLiteral("none"))
                               .arg(FocusRing::color().name()));
}

void SearchBar::setTextColor(const QColor& color)
{
    m_TextColor = color;
    // Both colours are handed over together, so each setter stores its own and passes the other
    // along unchanged.
    FieldColours::keep(m_Field, m_TextColor, m_PlaceholderColor);
}

void SearchBar::setPlaceholderColor(const QColor& color)
{
    m_PlaceholderColor = color;
    FieldColours::keep(m_Field, m_TextColor, m_PlaceholderColor);
}

void SearchBar::setTintColor(const QColor& color)
{
    m_Cancel->setTintColor(color);
    m_Cancel->setTitleColor(color);
}

void SearchBar::resignFirstResponder()
{
    m_Field->clearFocus();
}

bool SearchBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_Field && event->type() == QEvent::FocusIn)
        Q_EMIT textDidBeginEditing();
    // The event is not consumed, so the field still takes the focus.
    return QWidget::eventFilter(watched, event);
}

void SearchBar::resizeEvent(QResizeEvent*)
{
    relayout();
}

void SearchBar::relayout()
{
    const int margin = 8;
    // Works inwards from the right edge. At width 320 with a button 60 wide, right is 312, the
    // button starts at 252, right drops to 246 and the field gets 238 from x = 8; without the
    // button it gets 304. A bar too narrow for both gives the field width 0, not a negative one.
    int right = width() - margin;
    if (m_ShowsCancel) {
        const int w = m_Cancel->sizeHint().width();
        m_Cancel->setGeometry(right - w, (height() - 32) / 2, w, 32);
        right -= w + 6;
    }
    m_Field->setGeometry(margin, (height() - 34) / 2, qMax(0, right - margin), 34);
}

} // namespace platform
