#pragma once

namespace platform {

// A scroll view that can keep room after the end of its content, so that
// its last line or row can scroll clear of what floats over its bottom.
class EndRoom {
public:
    virtual ~EndRoom() = default;
    virtual int endRoom() const = 0;
    // Points of empty room the view scrolls on past its content's end.
    virtual void setEndRoom(int points) = 0;
};

} // namespace platform
