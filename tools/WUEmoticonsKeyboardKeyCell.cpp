/*
 * Sets up one key as a button whose font depends on its kind, a colour emoji font or the default
 * one, and which refuses focus so the text input keeps it.
 */
#include "tools/WUEmoticonsKeyboardKeyCell.h"

#include <QFont>

WUEmoticonsKeyboardKeyCell::WUEmoticonsKeyboardKeyCell(Kind kind, const QString& title, const QString& textToInput,
                                                       QWidget* parent)
    : platform::Button(parent), m_Kind(kind), m_Title(title), m_TextToInput(textToInput)
{
    setFocusPolicy(Qt::NoFocus);
    setTitle(title);
    QFont font = kind == Kind::Emoji ? QFont(QStringLiteral("Noto Color Emoji")) : QFont();
    // Sized in pixels because the key grid is too.
    font.setPixelSize(kind == Kind::Emoji ? 29 : 15);
    setFont(font);
    if (kind == Kind::Text) {
        setTitleColor(QColor(40, 40, 40));
        setAdjustsFontSizeToFitWidth(true);
    }
}
