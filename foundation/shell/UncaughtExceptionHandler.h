#pragma once
#include <QString>
#include <QStringList>
#include <QUrl>

// Fatal signals and uncaught exceptions leave a report (app, device, system,
// backtrace) in the crash file and the process ends with the default action.
// The handlers do only async-signal-safe work with descriptors and text
// prepared at installation; the offer to mail or discard the report comes at
// the next launch, once the main screen is shown.
class UncaughtExceptionHandler {
public:
    // The process-wide instance, made on the first call.
    static UncaughtExceptionHandler* getUncaughtExceptionHandler();
    // Marks the shown report as answered; nothing before the instance exists.
    static void setDisMissedValueYes();
    // The current stack, one text per frame (at most 128).
    static QStringList backtrace();
    // Installs the signal and terminate handlers and prepares the report's
    // device part and the crash file's folder.
    static void startSignalHandle();
    // Gives the six signals their default action again and removes the
    // terminate handler.
    static void clearSignalHandle();

    // The crash file in the document folder.
    static QString crashFilePath();
    // Reads and deletes a report left by an earlier run; it is kept for
    // showSavedReport. Answers the text (empty when there was none).
    static QString checkSavedReport();
    // Shows the kept report, once: "quit" discards it, "report" mails it.
    static void showSavedReport();
    // "App : ... Device : ... OS Version : ...".
    static QString deviceInfo();
    // The mailto link that carries a report to the support address.
    static QUrl reportMailUrl(const QString& report);
    // Test hook: a launch with "--crash-for-testing" (a fault) or
    // "--crash-for-testing=exception" (an uncaught exception) crashes once
    // the event loop runs.
    static void crashForTesting(const QStringList& arguments);

    // Keeps the report and shows the two-button alert.
    void handleTheReason(const QString& report);
    bool dismissed() const { return m_Dismissed; }
    void setDismissed(bool dismissed) { m_Dismissed = dismissed; }
    QString allValue() const { return m_AllValue; }
    void setAllValue(const QString& value) { m_AllValue = value; }

private:
    UncaughtExceptionHandler() = default;
    bool m_Dismissed = false;
    QString m_AllValue;
};
