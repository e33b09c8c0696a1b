#pragma once
#include <QString>

#include <functional>
#include <optional>

// What the console screen keeps beside the text it shows: whether it has
// started its interpreter session, what its save-as-script alert will
// save, and the last PDF it wrote. The screen draws it; no widgets here.
class CConsoleModel {
public:
    // The session: start answers false when it was started already, stop
    // when it was not.
    bool isStarted() const { return m_IsStart; }
    bool start();
    bool stop();
    void setStarted(bool started) { m_IsStart = started; }

    // What a confirmed save-as-script alert saves: the whole text, or the
    // selection as it was when the alert was asked for.
    enum SavePurpose { kSaveNone = 0, kSaveWholeText = 1, kSaveSelection = 3 };
    SavePurpose savePurpose() const { return m_SavePurpose; }
    void askToSaveWholeText();
    void askToSaveSelection(const QString& selection);
    // The purpose of the alert answered and the selection kept for it; both
    // are forgotten.
    struct SaveRequest {
        SavePurpose purpose = kSaveNone;
        QString selection;
    };
    SaveRequest takeSaveRequest();

    // The file name a typed script name stands for: trimmed, a new untitled
    // name when empty (asked only then), ".py" added when it has no
    // extension. Null when the name holds a path ("/", ".", "..").
    static std::optional<QString> scriptFileName(const QString& typed, const std::function<QString()>& untitledName);
    // Writes a script that does not exist yet, whole or not at all.
    enum class WriteResult { Written, Exists, Failed };
    static WriteResult writeScript(const QString& path, const QString& text);

    const QString& lastPdfPath() const { return m_LastPdfPath; }
    void setLastPdfPath(const QString& path) { m_LastPdfPath = path; }

private:
    bool m_IsStart = false;
    SavePurpose m_SavePurpose = kSaveNone;
    QString m_Selection;
    QString m_LastPdfPath;
};
