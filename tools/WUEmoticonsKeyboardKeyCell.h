#pragma once
#include "platform/widgets/Button.h"

#include <QString>

// A key of the emoji keyboard: shows its title and types its text. The
// text-key kind shows short text emoticons on a lighter key.
class WUEmoticonsKeyboardKeyCell : public platform::Button {
    Q_OBJECT
public:
    enum class Kind { Emoji, Text };

    WUEmoticonsKeyboardKeyCell(Kind kind, const QString& title, const QString& textToInput, QWidget* parent = nullptr);

    Kind kind() const { return m_Kind; }
    QString keyTitle() const { return m_Title; }
    QString textToInput() const { return m_TextToInput; }

private:
    Kind m_Kind;
    QString m_Title;
    QString m_TextToInput;
};
