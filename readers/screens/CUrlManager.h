#pragma once
#include <QStringList>

// The address suggestions: five built-in hosts, then the address of every
// stored bookmark that has one, in list order (duplicates stay). One
// instance at a time, built from the store on first use.
class CUrlManager {
public:
    static CUrlManager* getInstance();
    // Drops the instance; the next use reads the store again.
    static void clearInstance();
    static QStringList searchUrl(const QString& text);

    // Every entry containing the text (literal, case-sensitive), in order;
    // all entries for an empty text.
    QStringList searchUrl_instance(const QString& text) const;
    void initBaseUrl();
    const QStringList& m_AllUrl() const { return m_Urls; }

    // The built-in hosts, without a scheme.
    static QStringList baseHosts();

private:
    QStringList m_Urls;
};
