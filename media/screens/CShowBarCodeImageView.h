#pragma once
#include "platform/widgets/ImageView.h"

#include <QString>

class QTimer;

// What the code image view asks of its page.
class CShowBarCodeImageViewDelegate {
public:
    virtual ~CShowBarCodeImageViewDelegate() = default;
    virtual void doEditForBarCodeImageView(const QImage& image) = 0;
    virtual void doShareFromBarCodeImageView(const QString& text, const QImage& image) = 0;
};

// A made code: a tap opens it for editing; a long press (0.3 s) or the
// context menu offers sharing it with its text and saving it.
class CShowBarCodeImageView : public platform::ImageView {
    Q_OBJECT
public:
    explicit CShowBarCodeImageView(QWidget* parent = nullptr);

    void setDelegate(CShowBarCodeImageViewDelegate* delegate, const QString& andNoteText);
    QString noteString() const { return m_NoteString; }

    void share();
    void saveToLib();
    // The menu with "share" and "savePthoto" at a point of the view.
    void showEditMenu(const QPoint& at);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    CShowBarCodeImageViewDelegate* m_Delegate = nullptr;
    QString m_NoteString;
    QTimer* m_LongPress = nullptr;
    bool m_LongPressed = false;
    QPoint m_PressAt;
};
