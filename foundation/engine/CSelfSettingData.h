#pragma once
#include <QImage>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <memory>

// The app's own identity record ("appsetself.plist" in the resources'
// settings folder): store id, names and icon, and the store link built from
// them. Every caller makes its own record.
class CSelfSettingData {
public:
    static std::unique_ptr<CSelfSettingData> createSelfSettingData();
    // Reads the record; a missing or unreadable file leaves m_Values invalid
    // and every getter answers null.
    CSelfSettingData();

    QString getId() const;
    // "cnname" when the interface language is Chinese, else "enname".
    QString getName() const;
    // "appicon/<icon>".
    QString getIcon() const;
    // The app icon (the shared picture of getIcon); null without a record.
    QImage getImage() const;
    // The settings record's store-page link format filled with the id.
    QString getUrlStr() const;
    QUrl getUrl() const;

    const QVariant& m_Values() const { return m_ValuesData; }
    void setM_Values(const QVariant& values) { m_ValuesData = values; }

private:
    QString value(const char* key) const;

    QVariant m_ValuesData;
};
