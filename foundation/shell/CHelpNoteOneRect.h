#pragma once
#include <QRect>
#include <QString>
#include <QWidget>

namespace platform {
class Label;
class Switch;
}

// First-use help drawn over a screen while the help setting is on: a dimmed
// layer that frames places of the screen, each with a note beside it, up to
// two lines of explanation in the middle and a switch that turns help off
// for the whole app. A click anywhere else removes the overlay.
class CHelpNoteOneRect : public QWidget {
    Q_OBJECT
public:
    // A new overlay as large as the view, framing the area (in the view's
    // coordinates) with its note; null while help is off.
    static CHelpNoteOneRect* addHelpViewTo(QWidget* view, const QRect& noteRect, const QString& noteText,
                                           const QString& viewText, const QString& viewText2);

    CHelpNoteOneRect(const QRect& frame, const QRect& noteRect, const QString& noteText, const QString& viewText,
                     const QString& viewText2, QWidget* parent);

    // Frames one more area with its note; nothing for an empty note.
    void addOneRect(const QRect& rect, const QString& noteText);
    void changeIsNeedHelp();
    void valueChange();

    platform::Switch* m_IsNeedHelp() const { return m_Switch; }
    platform::Label* m_Label() const { return m_SwitchLabel; }
    platform::Label* m_ViewLable() const { return m_Line1; }
    platform::Label* m_ViewLable2() const { return m_Line2; }
    // The framed areas and their notes, in the order added.
    QList<QWidget*> frames() const { return m_Frames; }
    QList<platform::Label*> notes() const { return m_Notes; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void removeSelf();

    platform::Switch* m_Switch = nullptr;
    platform::Label* m_SwitchLabel = nullptr;
    platform::Label* m_Line1 = nullptr;
    platform::Label* m_Line2 = nullptr;
    QList<QWidget*> m_Frames;
    QList<platform::Label*> m_Notes;
};

// A full-screen help picture with the same switch; a click removes it.
class CHelpView : public QWidget {
    Q_OBJECT
public:
    // Adds the picture (by its image name) over the view unless help is
    // off, the picture is missing or the view already shows one.
    static CHelpView* addHelpViewTo(QWidget* view, const QString& andImageFileName);
    static CHelpView* createHelpView(const QImage& image, QWidget* parent);
    // Removes the help pictures and notes among the screen's view's children.
    static void closeOneControllerHelp(QObject* controller);
    // The same on the registered main screens.
    static void closeAllHelp();

    CHelpView(const QImage& image, QWidget* parent);
    void changeIsNeedHelp();
    void valueChange();

    platform::Switch* m_IsNeedHelp() const { return m_Switch; }
    QImage image() const { return m_Image; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage m_Image;
    platform::Switch* m_Switch = nullptr;
    platform::Label* m_Label = nullptr;
};
