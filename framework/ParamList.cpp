/*
 * Sizes the slot vector once from a non-negative count, so checking an index against count is
 * enough.
 */
#include "framework/ParamList.h"

ParamList::ParamList (int countToUse) : count (std::max (0, countToUse))
{
    parameters.resize ((size_t) count);
}

ParamList::~ParamList()
{
    // A vector's own destruction order is unspecified, so the reverse order is explicit.
    for (auto it = parameters.rbegin(); it != parameters.rend(); ++it)
        it->reset();
}

void ParamList::setParameter (int index, Parameter* p)
{
    if (index < 0 || index >= count)
        return;
    parameters[(size_t) index].reset (p);
}

Parameter& ParamList::getParameter (int index) const
{
    if (index < 0 || index >= count || parameters[(size_t) index] == nullptr)
        return invalidParameter;
    return *parameters[(size_t) index];
}
