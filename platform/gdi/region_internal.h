// A region as a set of disjoint rectangles, shared by HRGN and the window manager's update
// and visible regions. Only the layer includes this header.
#pragma once

#include <windows.h>

#include <vector>

namespace gdi {

// The rectangles of a region never overlap and are never empty. They are kept in bands:
// sorted by top, then by left, and rectangles of one band share top and bottom. The bands
// make union, intersection and difference linear in the number of rectangles, and the
// canonical form makes two equal regions compare equal.
class Region {
public:
    Region() = default;
    // A region of one rectangle; an empty or inverted rectangle gives the empty region.
    explicit Region(const RECT& r);
    Region(int left, int top, int right, int bottom);

    bool Empty() const { return rects_.empty(); }
    // True when the region is exactly one rectangle (the fast path of every painter).
    bool IsRect() const { return rects_.size() == 1; }
    const std::vector<RECT>& Rects() const { return rects_; }
    // The smallest rectangle holding the region; all zero when it is empty.
    RECT Bounds() const;
    bool Contains(int x, int y) const;
    // True when some part of r lies in the region.
    bool Intersects(const RECT& r) const;

    void Clear() { rects_.clear(); }
    void SetRect(const RECT& r);
    void Union(const Region& other);
    void Union(const RECT& r);
    void Intersect(const Region& other);
    void Intersect(const RECT& r);
    void Subtract(const Region& other);
    void Subtract(const RECT& r);
    void Offset(int dx, int dy);

    static Region Union(const Region& a, const Region& b);
    static Region Intersect(const Region& a, const Region& b);
    static Region Subtract(const Region& a, const Region& b);

    bool operator==(const Region& other) const;

private:
    enum class Op { Union, Intersect, Subtract };
    static Region Combine(const Region& a, const Region& b, Op op);

    std::vector<RECT> rects_;
};

}  // namespace gdi
