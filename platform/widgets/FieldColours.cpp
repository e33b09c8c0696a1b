/*
 * Puts chosen text and placeholder colours back whenever a line edit's palette changes. The
 * colours live in a helper object that is both a child of the field and its event filter, so it
 * goes when the field goes.
 */
#include "platform/widgets/FieldColours.h"

#include <QEvent>
#include <QLineEdit>

#include <utility>

namespace platform {

FieldColours::FieldColours(QLineEdit* field) : QObject(field), m_Field(field)
{
    setObjectName(QStringLiteral("FieldColours"));
    field->installEventFilter(this);
}

void FieldColours::keep(QLineEdit* field, const QColor& text, const QColor& placeholder)
{
    if (!field)
        return;
    // Found by the name set in the constructor, so a second call changes the colours instead of
    // adding another filter.
    auto* kept = field->findChild<FieldColours*>(QStringLiteral("FieldColours"), Qt::FindDirectChildrenOnly);
    if (!kept)
        kept = new FieldColours(field);
    kept->m_Text = text;
    kept->m_Placeholder = placeholder;
    kept->apply();
}

bool FieldColours::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_Field && event->type() == QEvent::PaletteChange)
        apply();
    return QObject::eventFilter(watched, event);
}

void FieldColours::apply()
{
    QPalette pal = m_Field->palette();
    bool changed = false;
    for (const auto& [role, colour] :
         {std::pair{QPalette::Text, m_Text}, std::pair{QPalette::PlaceholderText, m_Placeholder}}) {
        // The Disabled group is left alone, so a disabled field keeps the colours its palette
        // gives it.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            if (colour.isValid() && pal.color(group, role) != colour) {
                pal.setColor(group, role, colour);
                changed = true;
            }
        }
    }
    // Its own palette change comes back here with nothing left to change.
    if (changed)
        m_Field->setPalette(pal);
}

} // namespace platform
