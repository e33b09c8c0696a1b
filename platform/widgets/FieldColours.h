#pragma once
#include <QColor>
#include <QObject>

class QLineEdit;

namespace platform {

// The text and placeholder colours of a field, kept: a style sheet gives the
// field a palette of its own each time it polishes it (when the sheet is set,
// when the field is first shown, when an ancestor's sheet changes), and its
// `color` makes the placeholder a half-transparent text colour.
class FieldColours : public QObject {
    Q_OBJECT
public:
    // Keeps these colours on the field from now on (an invalid colour: the
    // field's own).
    static void keep(QLineEdit* field, const QColor& text, const QColor& placeholder);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FieldColours(QLineEdit* field);
    void apply();

    QLineEdit* m_Field;
    QColor m_Text;
    QColor m_Placeholder;
};

} // namespace platform
