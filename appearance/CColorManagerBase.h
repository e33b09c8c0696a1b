#pragma once
#include <QColor>
#include <QMap>
#include <QString>

// A keyed colour table kept as a property list in the colour folder under
// the file name a subclass gives (getSaveName); this class names none and
// so keeps its table in memory only. An absent key reads as the skin's text
// or random colour.
class CColorManagerBase {
public:
    virtual ~CColorManagerBase() = default;

    void setKey(int key, const QColor& value, bool andIsSave);
    void removeOneKey(int key, bool andIsSave);
    void clearAllColor(bool andIsSave);
    QColor getColor(int key) const;
    bool hasColor(int key) const { return m_Table.contains(key); }
    virtual QString getSaveName() const { return QString(); }
    // Writes {"key": [r, g, b]} (components 0..1); false when it could not.
    bool save() const;
    // Reads the table back; a colour of fewer than three numbers is white,
    // a key that is no integer is skipped.
    void load();

    const QMap<int, QColor>& m_ColorTable() const { return m_Table; }

private:
    QString savePath() const;
    QMap<int, QColor> m_Table;
};
