#pragma once
#include "foundation/ui/DoThingsResult.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class CAttributedText;

// The "txtToPdf" jobs a screen starts: the progress HUD stays over the
// screen's view while any of them runs, and a finished job's report becomes
// the path of the written PDF.
class CTxtToPdfJobs {
public:
    explicit CTxtToPdfJobs(QWidget* hudView = nullptr) : m_HudView(hudView) {}
    void setHudView(QWidget* view) { m_HudView = view; }

    // Writes the text to the path on a worker job reporting to the delegate.
    void start(const CAttributedText& text, const QString& path, CThreadForDoThingsDelegate* delegate);
    // Takes a finished or stopped job's report: the PDF's path, or a null
    // string when the job was stopped or the file could not be written (a
    // notice tells the user).
    QString finish(const DoThingsResult& result);
    bool isRunning() const { return m_Running > 0; }

private:
    QPointer<QWidget> m_HudView;
    int m_Running = 0;
};
