#pragma once
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Converts emoji in a text between the Unicode emoji (the newer form, "5")
// and the older private-use codes of the SoftBank set (the older form, "4")
// over a fixed table of pairs read from the bundle's
// "ProjectResources/emoji/emoji_softbank.txt". Characters outside the table
// are left as they are. Main thread only.
class SREmojiConvertor {
public:
    static SREmojiConvertor* getSREmojiConvertor();
    // emoji5To4 of the process-wide converter.
    static QString sharedEmoji5To4(const QString& text) { return getSREmojiConvertor()->emoji5To4(text); }

    SREmojiConvertor();

    // The table, in order: each pair is (newer form, older form).
    const QList<QPair<QString, QString>>& map() const { return m_Map; }
    QStringList emojis4() const;
    QStringList emojis5() const;

    QString emoji5To4(const QString& text) const;
    QString emoji4To5(const QString& text) const;

private:
    QList<QPair<QString, QString>> m_Map;
    QHash<QString, QString> m_To4;
    QHash<QString, QString> m_To5;
};
