// Regions: the Region class, a set of disjoint rectangles in bands, and the HRGN calls over it.
#include "platform/gdi/region_internal.h"

#include <algorithm>
#include <memory>

#include "platform/gdi/object_table_internal.h"

namespace gdi {

namespace {

// Keeps a region as disjoint rectangles sorted by top and then left, where those of one band share
// top and bottom, and offers set operations on it directly and through HRGN handles. Combine cuts
// both operands into horizontal strips, has a BandWalker fetch each one's spans, merges them with
// CombineSpans and appends the result as a band. Bands and spans are joined wherever possible, so
// equal areas have equal lists; comparison and the early exits of the searches depend on that
// form. The handle calls find the RegionObject and work on its Region.
struct Span {
    LONG left;
    LONG right;
};

// Walks the bands of one region from top to bottom. Because the combining loop asks for
// rising y only, the walker never goes back, which keeps a combine linear.
class BandWalker {
public:
    explicit BandWalker(const std::vector<RECT>& rects) : rects_(rects) {}

    // The spans of the band that covers row y, or none.
    void SpansAt(LONG y, std::vector<Span>* out)
    {
        out->clear();
        while (pos_ < rects_.size() && rects_[pos_].bottom <= y) {
            pos_++;
        }
        // Row y lies in a gap between bands or below the last one, so out stays empty.
        if (pos_ >= rects_.size() || rects_[pos_].top > y) {
            return;
        }
        // pos_ stays on the band's first rectangle because the next strip may lie in the same
        // band: rows 0 to 10 cut at 4 are read at 0 and again at 4.
        const LONG top = rects_[pos_].top;
        for (size_t i = pos_; i < rects_.size() && rects_[i].top == top; i++) {
            out->push_back({rects_[i].left, rects_[i].right});
        }
    }

private:
    // Borrowed, so the region must outlive the walker and stay unchanged during the walk.
    const std::vector<RECT>& rects_;
    size_t pos_ = 0;
};

// Cuts the row at every edge of a and b and asks keep about each piece. Both lists must be sorted
// and disjoint, as ia and ib only move forward. With a = 0 to 10 and b = 5 to 15 the pieces are
// 0-5, 5-10 and 10-15: a union joins all three, a subtraction keeps the first.
template <typename Keep>
void CombineSpans(const std::vector<Span>& a, const std::vector<Span>& b, Keep keep, std::vector<Span>* out)
{
    out->clear();
    std::vector<LONG> xs;
    xs.reserve(2 * (a.size() + b.size()));
    for (const Span& s : a) {
        xs.insert(xs.end(), {s.left, s.right});
    }
    for (const Span& s : b) {
        xs.insert(xs.end(), {s.left, s.right});
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    size_t ia = 0, ib = 0;
    for (size_t i = 0; i + 1 < xs.size(); i++) {
        const LONG x0 = xs[i], x1 = xs[i + 1];
        while (ia < a.size() && a[ia].right <= x0) {
            ia++;
        }
        while (ib < b.size() && b[ib].right <= x0) {
            ib++;
        }
        // No edge lies between x0 and x1, so what holds at x0 holds for the whole piece.
        const bool inA = ia < a.size() && a[ia].left <= x0;
        const bool inB = ib < b.size() && b[ib].left <= x0;
        if (!keep(inA, inB)) {
            continue;
        }
        // Touching pieces become one span; otherwise the same area could be stored in different
        // ways and operator== would tell them apart.
        if (!out->empty() && out->back().right == x0) {
            out->back().right = x1;
        } else {
            out->push_back({x0, x1});
        }
    }
}

bool SameSpans(const std::vector<RECT>& rects, size_t bandStart, size_t bandEnd,
               const std::vector<Span>& spans)
{
    if (bandEnd - bandStart != spans.size()) {
        return false;
    }
    for (size_t i = 0; i < spans.size(); i++) {
        if (rects[bandStart + i].left != spans[i].left || rects[bandStart + i].right != spans[i].right) {
            return false;
        }
    }
    return true;
}

}  // namespace

Region::Region(const RECT& r)
{
    SetRect(r);
}

Region::Region(int left, int top, int right, int bottom)
{
    SetRect(RECT{left, top, right, bottom});
}

void Region::SetRect(const RECT& r)
{
    rects_.clear();
    // An empty or inverted rectangle leaves the region empty; such rectangles are never stored
    // here.
    if (r.left < r.right && r.top < r.bottom) {
        rects_.push_back(r);
    }
}

RECT Region::Bounds() const
{
    if (rects_.empty()) {
        return RECT{0, 0, 0, 0};
    }
    // The top needs no search: the first rectangle has the smallest one.
    RECT b = rects_.front();
    for (const RECT& r : rects_) {
        b.left = std::min(b.left, r.left);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    return b;
}

bool Region::Contains(int x, int y) const
{
    for (const RECT& r : rects_) {
        // Tops never decrease along the list, so no later rectangle can reach row y.
        if (r.top > y) {
            break;
        }
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
            return true;
        }
    }
    return false;
}

bool Region::Intersects(const RECT& q) const
{
    if (q.left >= q.right || q.top >= q.bottom) {
        return false;
    }
    for (const RECT& r : rects_) {
        if (r.top >= q.bottom) {
            break;
        }
        if (r.left < q.right && q.left < r.right && r.top < q.bottom && q.top < r.bottom) {
            return true;
        }
    }
    return false;
}

Region Region::Combine(const Region& a, const Region& b, Op op)
{
    // Intersecting with or subtracting from an empty region, and the common cases of one
    // rectangle against one rectangle, need no band walk.
    if (op == Op::Intersect && (a.Empty() || b.Empty())) {
        return Region();
    }
    if (op == Op::Subtract && (a.Empty() || b.Empty())) {
        return a;
    }
    if (op == Op::Union && a.Empty()) {
        return b;
    }
    if (op == Op::Union && b.Empty()) {
        return a;
    }
    if (op == Op::Intersect && a.IsRect() && b.IsRect()) {
        const RECT& p = a.rects_[0];
        const RECT& q = b.rects_[0];
        // If the two do not overlap, the corners come out inverted, say left 20 and right 10, and
        // the constructor makes an empty region of them.
        return Region(std::max(p.left, q.left), std::max(p.top, q.top), std::min(p.right, q.right),
                      std::min(p.bottom, q.bottom));
    }

    std::vector<LONG> ys;
    ys.reserve(2 * (a.rects_.size() + b.rects_.size()));
    for (const RECT& r : a.rects_) {
        ys.insert(ys.end(), {r.top, r.bottom});
    }
    for (const RECT& r : b.rects_) {
        ys.insert(ys.end(), {r.top, r.bottom});
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    Region result;
    std::vector<RECT>& out = result.rects_;
    BandWalker wa(a.rects_), wb(b.rects_);
    std::vector<Span> sa, sb, spans;
    size_t prevStart = 0, prevEnd = 0;  // the last band written, as indices into out
    // No rectangle starts or ends inside a strip, so its first row speaks for all of it. Taking 3,
    // 3, 6, 6 out of 0, 0, 10, 10 gives the strips 0-3, 3-6 and 6-10, the middle one with two
    // spans: four rectangles in all.
    for (size_t i = 0; i + 1 < ys.size(); i++) {
        const LONG y0 = ys[i], y1 = ys[i + 1];
        wa.SpansAt(y0, &sa);
        wb.SpansAt(y0, &sb);
        switch (op) {
        case Op::Union:
            CombineSpans(
                sa, sb, [](bool x, bool y) { return x || y; }, &spans);
            break;
        case Op::Intersect:
            CombineSpans(
                sa, sb, [](bool x, bool y) { return x && y; }, &spans);
            break;
        case Op::Subtract:
            CombineSpans(
                sa, sb, [](bool x, bool y) { return x && !y; }, &spans);
            break;
        }
        // The last band stays remembered across the gap, but its bottom no longer equals the next
        // y0, so the two are not joined.
        if (spans.empty()) {
            continue;
        }
        // A band that continues the one above with the same spans grows it instead, so the
        // result stays canonical.
        if (prevEnd > prevStart && out[prevStart].bottom == y0 && SameSpans(out, prevStart, prevEnd, spans)) {
            for (size_t k = prevStart; k < prevEnd; k++) {
                out[k].bottom = y1;
            }
            continue;
        }
        prevStart = out.size();
        for (const Span& s : spans) {
            out.push_back(RECT{s.left, y0, s.right, y1});
        }
        prevEnd = out.size();
    }
    return result;
}

// Combine builds a separate result before the assignment, so a region may be combined with itself.
void Region::Union(const Region& other)
{
    *this = Combine(*this, other, Op::Union);
}
void Region::Union(const RECT& r)
{
    Union(Region(r));
}
void Region::Intersect(const Region& other)
{
    *this = Combine(*this, other, Op::Intersect);
}
void Region::Intersect(const RECT& r)
{
    Intersect(Region(r));
}
void Region::Subtract(const Region& other)
{
    *this = Combine(*this, other, Op::Subtract);
}
void Region::Subtract(const RECT& r)
{
    Subtract(Region(r));
}

// Moving all rectangles alike keeps their order and bands, so nothing has to be rebuilt.
void Region::Offset(int dx, int dy)
{
    for (RECT& r : rects_) {
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    }
}

Region Region::Union(const Region& a, const Region& b)
{
    return Combine(a, b, Op::Union);
}
Region Region::Intersect(const Region& a, const Region& b)
{
    return Combine(a, b, Op::Intersect);
}
Region Region::Subtract(const Region& a, const Region& b)
{
    return Combine(a, b, Op::Subtract);
}

// Comparing the lists in order is enough because an area has just one banded form.
bool Region::operator==(const Region& other) const
{
    if (rects_.size() != other.rects_.size()) {
        return false;
    }
    for (size_t i = 0; i < rects_.size(); i++) {
        const RECT& p = rects_[i];
        const RECT& q = other.rects_[i];
        if (p.left != q.left || p.top != q.top || p.right != q.right || p.bottom != q.bottom) {
            return false;
        }
    }
    return true;
}

// The region behind an HRGN, for the window manager's update regions.
const Region* RegionOf(HRGN region)
{
    RegionObject* r = GetRegionObject(region);
    // Points into the object itself, so it is good only while that object lives, and it sees later
    // changes.
    return r != nullptr ? &r->region : nullptr;
}

bool SetRegionOf(HRGN region, const Region& value)
{
    RegionObject* r = GetRegionObject(region);
    if (r == nullptr) {
        return false;
    }
    r->region = value;
    return true;
}

}  // namespace gdi

using namespace gdi;

// ---- HRGN ---------------------------------------------------------------------------------

namespace {

int RegionType(const Region& r)
{
    if (r.Empty()) {
        return NULLREGION;
    }
    return r.IsRect() ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace

HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom)
{
    auto r = std::make_unique<RegionObject>();
    // Windows accepts the corners in either order.
    r->region.SetRect(
        RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)});
    // The table takes ownership. Equal corners still give a handle, to an empty region.
    return static_cast<HRGN>(Objects().Add(std::move(r)));
}

HRGN WINAPI CreateRectRgnIndirect(const RECT* rect)
{
    if (rect == nullptr) {
        return nullptr;
    }
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

BOOL WINAPI SetRectRgn(HRGN handle, int left, int top, int right, int bottom)
{
    RegionObject* r = GetRegionObject(handle);
    if (r == nullptr) {
        return FALSE;
    }
    r->region.SetRect(
        RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)});
    return TRUE;
}

int WINAPI CombineRgn(HRGN destination, HRGN source1, HRGN source2, int mode)
{
    RegionObject* d = GetRegionObject(destination);
    RegionObject* a = GetRegionObject(source1);
    if (d == nullptr || a == nullptr) {
        return ERROR;
    }
    // Handled before source2 is looked up, since a copy does not use it.
    if (mode == RGN_COPY) {
        d->region = a->region;
        return RegionType(d->region);
    }
    RegionObject* b = GetRegionObject(source2);
    if (b == nullptr) {
        return ERROR;
    }
    // Each result is complete before it is assigned, so the destination may also be one of the
    // sources.
    switch (mode) {
    case RGN_AND:
        d->region = Region::Intersect(a->region, b->region);
        break;
    case RGN_OR:
        d->region = Region::Union(a->region, b->region);
        break;
    case RGN_DIFF:
        d->region = Region::Subtract(a->region, b->region);
        break;
    case RGN_XOR:
        // What either has, less what both have: columns 0 to 10 and 5 to 15 over the same rows
        // leave 0 to 5 and 10 to 15.
        d->region =
            Region::Subtract(Region::Union(a->region, b->region), Region::Intersect(a->region, b->region));
        break;
    default:
        // An unknown mode leaves the destination as it was.
        return ERROR;
    }
    return RegionType(d->region);
}

int WINAPI OffsetRgn(HRGN handle, int dx, int dy)
{
    RegionObject* r = GetRegionObject(handle);
    if (r == nullptr) {
        return ERROR;
    }
    r->region.Offset(dx, dy);
    return RegionType(r->region);
}

int WINAPI GetRgnBox(HRGN handle, LPRECT rect)
{
    RegionObject* r = GetRegionObject(handle);
    if (r == nullptr || rect == nullptr) {
        return ERROR;
    }
    *rect = r->region.Bounds();
    // An empty region is no failure: the box is all zeros and the result NULLREGION.
    return RegionType(r->region);
}

BOOL WINAPI PtInRegion(HRGN handle, int x, int y)
{
    RegionObject* r = GetRegionObject(handle);
    return r != nullptr && r->region.Contains(x, y) ? TRUE : FALSE;
}

BOOL WINAPI EqualRgn(HRGN a, HRGN b)
{
    RegionObject* ra = GetRegionObject(a);
    RegionObject* rb = GetRegionObject(b);
    if (ra == nullptr || rb == nullptr) {
        // ERROR is 0 in the Windows headers, so a bad handle reads as not equal.
        return ERROR;
    }
    return ra->region == rb->region ? TRUE : FALSE;
}
