#pragma once
#include <QColor>
#include <QString>

// The five syntax colours (keywords, object words, numbers, strings,
// comments) and the colouring switch, kept in "color/wordcolor.plist" of the
// Documents folder. An unset colour stands for its default and is not saved.
// Main thread only.
class CWordColorManager {
public:
    static CWordColorManager* getWordColorManager();

    int getNumTypes() const { return 5; }
    QString getIndexName(int index) const;
    QColor getIndexColor(int index) const;
    void setColorByIndex(int index, const QColor& color, bool andIsSave);
    void doSave(bool flag);

    void setKeyWordColor(const QColor& color, bool andIsSave);
    void setObjectColor(const QColor& color, bool andIsSave);
    void setDigiterColor(const QColor& color, bool andIsSave);
    void setStringColor(const QColor& color, bool andIsSave);
    void setCommentsColor(const QColor& color, bool andIsSave);
    void setIsUseWordcolor(bool on, bool andIsSave);
    void clearAllColor();

    QColor getKeyWordColor() const;
    QColor getObjectColor() const;
    QColor getDigiterColor() const;
    QColor getStringColor() const;
    QColor getCommentsColor() const;
    bool getIsUseWordColor() const { return m_IsUseWordColor; }

    // Writes the file off this thread; lastSaveFailed() tells the outcome
    // once the writes asked have run.
    bool save() const;
    bool lastSaveFailed() const;
    void load();

    static QString filePath();

private:
    CWordColorManager() = default;

    QColor m_KeyWordColor;
    QColor m_ObjectColor;
    QColor m_DigiterColor;
    QColor m_StringColor;
    QColor m_CommentsColor;
    bool m_IsUseWordColor = true;
};
