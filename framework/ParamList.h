#pragma once

#include "framework/Parameter.h"

#include <memory>
#include <vector>

/** A fixed-size owning list of parameters addressed by index.

    A look-up outside the list (or of an empty slot) yields invalidParameter, so callers never meet
    a null parameter. The list deletes its parameters from the last to the first. */
class ParamList
{
public:
    /** count empty slots. */
    explicit ParamList (int count);

    virtual ~ParamList();

    /** p takes slot index and the parameter that was there is deleted; an index outside the list
        is ignored and the list does not take p (the caller keeps it). */
    virtual void setParameter (int index, Parameter* p);

    /** The parameter in the slot, or invalidParameter. */
    Parameter& getParameter (int index) const;

    int getNumParameters() const noexcept { return count; }

protected:
    std::vector<std::unique_ptr<Parameter>> parameters;
    int32_t count = 0;

    JUCE_DECLARE_NON_COPYABLE (ParamList)
};
