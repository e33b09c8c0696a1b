#pragma once
#include <QString>

// A token or name found in a Python text, or a completion candidate: its
// parser unit type (1 comment, 2 number, 3 string, 4 keyword, 5 object word,
// 6 class name, 7 function name, 8 assigned name) and its text.
class CParserUnitBase {
public:
    CParserUnitBase() = default;
    CParserUnitBase(int type, QString value) : m_type(type), m_value(std::move(value)) {}

    static CParserUnitBase createParserUnitBase(int type, const QString& str) { return {type, str}; }

    int type() const { return m_type; }
    void setType(int type) { m_type = type; }
    const QString& value() const { return m_value; }
    void setValue(const QString& value) { m_value = value; }

    bool operator==(const CParserUnitBase& o) const { return m_type == o.m_type && m_value == o.m_value; }

private:
    int m_type = 0;
    QString m_value;
};
