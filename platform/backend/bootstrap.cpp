/*
 * Keeps the selected backend, null until Select, without owning it.
 */
#include "backend.h"

namespace backend {

namespace {
Backend* Selected = nullptr;
}

Backend* Current()
{
    return Selected;
}
void Select(Backend* b)
{
    Selected = b;
}

}  // namespace backend
