// A native window or overlay that its record owns, seen by code that only keeps it alive.
#pragma once

namespace zelmot {

// Dropping the record destroys the window (unless it already closed itself).
class OwnedWindow {
public:
    virtual ~OwnedWindow() = default;
};

}  // namespace zelmot
