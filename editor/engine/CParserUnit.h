#pragma once
#include "editor/engine/CParserUnitBase.h"

#include <QMetaType>
#include <QtGlobal>

// A parser unit with its place in the whole text (UTF-16 units) and, for
// class and function names, the indentation of their keyword.
class CParserUnit : public CParserUnitBase {
public:
    CParserUnit() = default;
    CParserUnit(int type, QString value, qint64 location, qint64 length, int indentationLevel)
        : CParserUnitBase(type, std::move(value)), m_location(location), m_length(length),
          m_indentationLevel(indentationLevel) {}

    static CParserUnit createParserUnit(int type, const QString& str, qint64 location, qint64 length,
                                        int indentationLevel)
    {
        return {type, str, location, length, indentationLevel};
    }

    qint64 location() const { return m_location; }
    qint64 length() const { return m_length; }
    qint64 end() const { return m_location + m_length; }
    int indentationLevel() const { return m_indentationLevel; }
    // Moves the unit.
    void addRangeLocation(qint64 amount) { m_location += amount; }
    // Makes the unit longer (or shorter) at its end.
    void addLength(qint64 amount) { m_length += amount; }

    bool operator==(const CParserUnit& o) const
    {
        return CParserUnitBase::operator==(o) && m_location == o.m_location && m_length == o.m_length
            && m_indentationLevel == o.m_indentationLevel;
    }

private:
    qint64 m_location = 0;
    qint64 m_length = 0;
    int m_indentationLevel = 0;
};

Q_DECLARE_METATYPE(CParserUnit)
