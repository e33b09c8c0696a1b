#pragma once
#include "platform/widgets/Button.h"
#include "platform/widgets/TableView.h"

#include <optional>

// A button that carries the index path of a row (none at creation).
class CButtonWithIndex : public platform::Button {
public:
    using platform::Button::Button;
    const std::optional<platform::IndexPath>& indexPath() const { return m_IndexPath; }
    void setIndexPath(const std::optional<platform::IndexPath>& path) { m_IndexPath = path; }

private:
    std::optional<platform::IndexPath> m_IndexPath;
};
