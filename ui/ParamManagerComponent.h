#pragma once

class Parameter;

/**
    How a control is bound to one parameter of the processor's ParamManager; the editor asks any
    control for its parameter index through this interface. The list owns the parameter, which
    outlives the control. Message thread.
*/
class ParamManagerComponent
{
public:
    virtual ~ParamManagerComponent() = default;

    /** Binds the control to parameter, which sits at index in the ParamManager. */
    virtual void setParameter (Parameter& newParameter, int index)
    {
        parameter = &newParameter;
        parameterIndex = index;
    }

    Parameter* parameter = nullptr; ///< the bound parameter, null while unbound
    int parameterIndex = -1;        ///< its index in the ParamManager, -1 while unbound
};
