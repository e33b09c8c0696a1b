#pragma once

// The popover around a popover list: told after a row was chosen.
class DemoTableControllerDelegate {
public:
    virtual ~DemoTableControllerDelegate() = default;
    virtual void tableClickIndexData() {}
};
