#pragma once
#include "platform/widgets/ViewController.h"

#include <QColor>
#include <QPointer>
#include <functional>

class QLineEdit;

namespace platform {

// A dialog card over a dimmed screen (alert), or a list of choices rising
// from the bottom (action sheet). Buttons keep the order in which they were
// added; a tap closes the card and then runs the button's handler.
class AlertController : public ViewController {
    Q_OBJECT
public:
    enum class Style { Alert, ActionSheet };
    enum class ActionStyle { Default, Cancel, Destructive };

    // The colours of the cards; the screens' skin gives them. look() moves
    // every text, button title and frame just far enough to read on the
    // card (4.5:1 for texts, 3:1 for frames).
    struct Look {
        QColor card{248, 248, 248};
        QColor title{20, 20, 20};
        QColor sheetTitle{110, 110, 115};
        QColor message{40, 40, 40};
        QColor tint{0, 122, 255};
        QColor destructive{255, 59, 48};
        QColor line{0, 0, 0, 40};
        QColor edge{0, 0, 0, 25};
        QColor field{255, 255, 255};
        QColor fieldText{32, 32, 32};
        QColor fieldEdge{138, 138, 138};
    };
    static void setLookProvider(std::function<Look()> provider);
    static Look look();

    struct Action {
        QString title;
        ActionStyle style = ActionStyle::Default;
        std::function<void()> handler;
    };

    AlertController(const QString& title, const QString& message, Style style = Style::Alert,
                    QObject* parent = nullptr);
    ~AlertController() override;

    QString alertTitle() const { return m_AlertTitle; }
    QString message() const { return m_Message; }
    Style style() const { return m_Style; }

    int addAction(const QString& title, ActionStyle style, std::function<void()> handler = {});
    int actionCount() const { return int(m_Actions.size()); }
    const Action& action(int index) const { return m_Actions.at(index); }
    QStringList actionTitles() const;
    // Adds a text field; `configure` sets its placeholder, echo mode, ...
    QLineEdit* addTextField(std::function<void(QLineEdit*)> configure = {});
    QList<QLineEdit*> textFields() const;
    // On a pad an action sheet points at this rectangle of the source view.
    void setSourceRect(QWidget* sourceView, const QRect& rect);
    QWidget* sourceView() const { return m_SourceView; }

    // What a tap on button `index` does (also the test hook).
    void pressAction(int index);
    int indexOfAction(const QString& title) const;
    // The button Return presses: the preferred one when set; on an alert
    // shown unasked only a harmless one (the button Escape presses, else
    // the cancelling one, else a lone button); else the last that neither
    // cancels nor destroys. -1 when there is none.
    int defaultAction() const;
    // The answer Return gives, -1 for none: the harmless one (cancel, later)
    // where another would write, quit or replace what is shown, or none
    // where every answer would.
    void setPreferredAction(int index)
    {
        m_PreferredAction = index;
        m_HasPreferredAction = true;
    }

    // The alerts on screen, oldest first (test hook).
    static QList<AlertController*> visibleAlerts();
    static AlertController* topAlert();

    void loadView() override;
    void viewDidAppear(bool animated) override;
    void viewWillLayoutSubviews() override;
    // Escape answers through the card's own cancel button (the action set
    // here, else the one of the cancel style), never by a plain dismissal;
    // a card without one stays.
    bool goBackByKey() override;
    void setEscapeAction(int index) { m_EscapeAction = index; }
    // An alert that comes on its own, not in answer to the user, leaves the
    // keyboard with a text input being typed in: the keys typed meanwhile,
    // Return among them, go on into it. Return on the alert itself gives
    // only a harmless answer. An alert made while the user's input is being
    // answered is asked for; any other comes unasked. Set before the alert
    // is presented to say otherwise.
    void setShownUnasked(bool unasked) { m_Unasked = unasked; }
    bool isShownUnasked() const { return m_Unasked; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildCard();
    int returnAction(bool unasked) const;

    QString m_AlertTitle;
    QString m_Message;
    Style m_Style;
    QList<Action> m_Actions;
    QList<QPointer<QLineEdit>> m_TextFields;
    QList<std::function<void(QLineEdit*)>> m_TextFieldSetups;
    QPointer<QWidget> m_SourceView;
    QRect m_SourceRect;
    QWidget* m_Card = nullptr;
    QWidget* m_CancelCard = nullptr;
    bool m_Pressed = false;
    int m_EscapeAction = -1;
    int m_PreferredAction = -1;
    bool m_HasPreferredAction = false;
    bool m_Unasked = false;
};

} // namespace platform
