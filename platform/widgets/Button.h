/*
 * Declares a button that keeps its looks in maps keyed by state and paints itself from them.
 * Setters that affect the look mostly schedule a repaint, and those that affect the size also
 * announce a new size hint. The state itself is not stored: it is derived from the enabled,
 * pressed, forced-highlight and selected flags whenever it is needed.
 */
#pragma once
#include <QAbstractButton>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QMargins>

#include "platform/widgets/Tint.h"

namespace platform {

// A button with a title and/or image per state (normal, highlighted,
// selected, disabled), an optional stretchable background picture, a
// rounded border and a glow while touched. Titles are plain text.
class Button : public QAbstractButton {
    Q_OBJECT
public:
    // The values are bits: a pressed, selected button is in state 5, which has no name here but
    // can have entries of its own.
    enum State { Normal = 0, Highlighted = 1, Disabled = 2, Selected = 4 };

    explicit Button(QWidget* parent = nullptr);

    void setTitle(const QString& title, State state = Normal);
    // Like the other getters that take a state, returns just what was set for that state, without
    // fallback: title(Selected) is empty if only the normal title was set. currentTitle() does
    // fall back.
    QString title(State state = Normal) const;
    QString currentTitle() const;
    void setTitleColor(const QColor& color, State state = Normal);
    QColor titleColor(State state = Normal) const;
    void setTitleShadowColor(const QColor& color, State state = Normal);
    QColor titleShadowColor(State state = Normal) const;
    void setTitleShadowOffset(const QPointF& offset) { m_ShadowOffset = offset; update(); }
    void setImage(const QImage& image, State state = Normal);
    QImage image(State state = Normal) const;
    void setBackgroundImage(const QImage& image, State state = Normal, const QMargins& caps = QMargins());
    QImage backgroundImage(State state = Normal) const;

    // Its own tint, else the application's.
    QColor tintColor() const { return m_Tint.isValid() ? m_Tint : Tint::tint(); }
    // An invalid colour brings back the application's tint.
    void setTintColor(const QColor& c) { m_Tint = c; update(); }
    QColor backgroundColor() const { return m_Background; }
    void setBackgroundColor(const QColor& c) { m_Background = c; update(); }
    // Also replaces the corner radius, which rounds the background and focus ring too. A width of
    // 0 or an invalid colour draws no border.
    void setBorder(qreal width, const QColor& color, qreal cornerRadius);
    qreal borderWidth() const { return m_BorderWidth; }
    QColor borderColor() const { return m_BorderColor; }
    qreal cornerRadius() const { return m_CornerRadius; }
    void setCornerRadius(qreal r) { m_CornerRadius = r; update(); }
    void setShowsTouchWhenHighlighted(bool on) { m_Glow = on; }
    bool isSelected() const { return m_Selected; }
    // Separate from the checked state of QAbstractButton, and emits no signal.
    void setSelected(bool on) { m_Selected = on; update(); }
    bool isHighlighted() const { return isDown() || m_ForcedHighlight; }
    // Adds to the real press: passing false doesn't end the highlight while the button is held
    // down.
    void setHighlighted(bool on) { m_ForcedHighlight = on; update(); }
    void setContentInsets(const QMargins& m) { m_Insets = m; updateGeometry(); update(); }
    // Only the left flag has an effect; any other alignment centres image and title together.
    void setTitleAlignment(Qt::Alignment a) { m_TitleAlignment = a; update(); }
    // Where a title too long for the button is cut (default: at the end).
    void setTitleElideMode(Qt::TextElideMode mode) { m_TitleElide = mode; update(); }
    Qt::TextElideMode titleElideMode() const { return m_TitleElide; }
    // Shrinks the title font to fit the width.
    void setAdjustsFontSizeToFitWidth(bool on) { m_AdjustsFont = on; update(); }
    void setAlpha(qreal a) { m_Alpha = a; update(); }
    qreal alpha() const { return m_Alpha; }

    State currentState() const;
    QSize sizeHint() const override;
    // A free-form value the owner keeps with the button.
    QString theKey() const { return m_Key; }
    void setTheKey(const QString& key) { m_Key = key; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    template <typename T>
    T lookup(const QHash<int, T>& map, State state) const;

    // Keys are int(State), combinations included; a missing key means fallback in lookup().
    QHash<int, QString> m_Titles;
    QHash<int, QColor> m_TitleColors;
    QHash<int, QColor> m_ShadowColors;
    QHash<int, QImage> m_Images;
    QHash<int, QImage> m_Backgrounds;
    QMargins m_BackgroundCaps;
    QPointF m_ShadowOffset;
    // Invalid until set, which stands for the application's tint.
    QColor m_Tint;
    QColor m_Background;
    qreal m_BorderWidth = 0;
    QColor m_BorderColor;
    qreal m_CornerRadius = 0;
    bool m_Glow = false;
    bool m_Selected = false;
    // Set by code through setHighlighted(), while isDown() covers the user's press.
    bool m_ForcedHighlight = false;
    bool m_Hover = false;
    bool m_AdjustsFont = false;
    QMargins m_Insets;
    Qt::Alignment m_TitleAlignment = Qt::AlignCenter;
    Qt::TextElideMode m_TitleElide = Qt::ElideRight;
    qreal m_Alpha = 1.0;
    QString m_Key;
};

} // namespace platform
