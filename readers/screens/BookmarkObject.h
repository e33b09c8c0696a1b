#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

// A web bookmark: a name and an address (the address may be empty).
class BookmarkObject {
public:
    BookmarkObject() = default;
    BookmarkObject(const QString& name, const QUrl& url) : m_Name(name), m_Url(url) {}

    const QString& name() const { return m_Name; }
    void setName(const QString& name) { m_Name = name; }
    const QUrl& url() const { return m_Url; }
    void setUrl(const QUrl& url) { m_Url = url; }

    bool operator==(const BookmarkObject& other) const = default;

    // The user-defaults key the list is kept under.
    static QString storeKey();
    // The list as stored (a JSON array of {"name", "url"} records) and back;
    // data that does not decode gives an empty list.
    static QByteArray archive(const QList<BookmarkObject>& list);
    static QList<BookmarkObject> unarchive(const QByteArray& data);
    // The stored list, and replacing it (written out at once).
    static QList<BookmarkObject> loadStored();
    static void saveStored(const QList<BookmarkObject>& list);

private:
    QString m_Name;
    QUrl m_Url;
};
