#pragma once
#include <QPointer>
#include <QString>
#include <QList>
#include <QStringList>

#include "platform/widgets/AlertController.h"

class CNotifyDelegate;
class QWidget;

// The app's simple questions and notices. Every form has fixed button
// indexes that callers rely on (the confirming button reports 0). The last
// alert of four kinds is kept so that they can be cleared when the app goes
// to the background.
class CNotify {
public:
    static CNotify* getNotify();
    // Releases the shared instance, clearing the kept alerts still on screen.
    static void clearNotify();

    static platform::AlertController* notifyWithOk(const QString& message, CNotifyDelegate* andDelegate);
    static platform::AlertController* notifyWithSureOrCancel(const QString& message, CNotifyDelegate* andDelegate);
    // A question about unsaved changes: Save (reports 0), Don't save (1) and
    // Cancel (2), which is meant to leave everything as it is.
    static platform::AlertController* notifyWithSaveDontSaveOrCancel(const QString& message,
                                                                     CNotifyDelegate* andDelegate);
    // A question answered by one of the buttons named by keys (text table
    // keys); button i reports i. Return gives the answer `harmless` (the one
    // that writes, quits and replaces nothing), or none when it is -1 (each
    // answer would).
    static platform::AlertController* notifyWithChoices(const QString& message, const QStringList& keys,
                                                        CNotifyDelegate* andDelegate, int harmless);
    // A question whose other answer cannot be taken back (a quit that may
    // lose text): Cancel reports 0 and is what Return and Escape answer; the
    // button named by key reports 1. unasked: the question comes on its own
    // and leaves the keyboard with a text input being typed in. host: the
    // screen it is shown over (null: the top one), for a question that takes
    // the place of alerts going away as it comes.
    static platform::AlertController* notifyWithCancelOr(const QString& message, const QString& key,
                                                         CNotifyDelegate* andDelegate, bool unasked,
                                                         platform::ViewController* host = nullptr);
    static platform::AlertController* notifyActionSheet(const QString& title, CNotifyDelegate* andDelegate,
                                                        QWidget* andView, QWidget* clickView,
                                                        const QStringList& andOtherButtonTitles);
    static platform::AlertController* notifyWithUpdateOrCancel(const QString& message, CNotifyDelegate* andDelegate);
    // Comes on its own: leaves the keyboard with a text input being typed in.
    static platform::AlertController* notifyWithScoreOrCancel(const QString& message, CNotifyDelegate* andDelegate);
    static platform::AlertController* notifyWithSettingOrOk(const QString& message, CNotifyDelegate* andDelegate);
    static platform::AlertController* notifyWithSeeOrCancel(const QString& message, const QString& title,
                                                            CNotifyDelegate* andDelegate);
    static platform::AlertController* notifyWithSeeOrCancel(const QString& message, CNotifyDelegate* andDelegate);
    static platform::AlertController* notifyWithSureOrCancelWithText(const QString& title, const QString& placeholder,
                                                                     CNotifyDelegate* andDelegate);
    static platform::AlertController* notifyWithSureOrCancelWithText(const QString& title, CNotifyDelegate* andDelegate);
    static platform::AlertController* notifyWithSureOrCancelWithPassWord(const QString& title,
                                                                         CNotifyDelegate* andDelegate);
    static platform::AlertController* notifyWithSureOrCancelWithTextForNum(const QString& title,
                                                                           CNotifyDelegate* andDelegate);

    CNotify() = default;
    ~CNotify();
    void clearAllNotifyView();

    platform::AlertController* m_OkAlertView() const { return m_Ok; }
    platform::AlertController* m_SureOrCancelView() const { return m_SureOrCancel; }
    platform::AlertController* m_SureOrCancelTextView() const { return m_SureOrCancelText; }
    platform::AlertController* m_ActionSheet() const { return m_Sheet; }

private:
    enum class Kept { None, Ok, SureOrCancel, Text, Sheet };
    struct Button {
        QString key;
        int style;       // 0 default, 1 cancel, 2 destructive
        int reportIndex; // -1: only closes
    };
    static platform::AlertController* show(const QString& title, const QString& message, bool sheet,
                                           const QList<Button>& buttons, CNotifyDelegate* delegate, Kept kept,
                                           int textField = 0, const QString& placeholder = QString(),
                                           const QStringList& literalTitles = QStringList(),
                                           QWidget* anchor = nullptr, bool unasked = false, int harmless = -2,
                                           platform::ViewController* host = nullptr);
    QPointer<platform::AlertController> m_Ok;
    QPointer<platform::AlertController> m_SureOrCancel;
    QPointer<platform::AlertController> m_SureOrCancelText;
    QPointer<platform::AlertController> m_Sheet;
};
