#pragma once

#include "framework/ui/binders/PluginWidgetCarer.h"

namespace kp
{
class Parameter;

/** A carer bound to one parameter. It refreshes its widget when a state was loaded that has
    the parameter, and when the parameter's value or range changed. A carer whose parameter id
    is empty is inert: it neither refreshes nor acts. Message thread only. */
class SingleParameterWidgetCarer : public PluginWidgetCarer
{
public:
    SingleParameterWidgetCarer(PluginCore& core, const ParameterAddress& address);

    void stateLoaded(PluginCore*, int mode) override;
    void parameterChanged(PluginCore*, const ParameterAddress& address, void* sender) override;
    void parameterRangeChanged(PluginCore*, const ParameterAddress& address, void* sender) override;

    /** Called when the widget's configuration should follow the parameter again; refreshes
        by default. */
    virtual void reconfigureWidget();

    const ParameterAddress& getAddress() const noexcept { return address; }
    bool isInert() const noexcept { return address.parameterId.isEmpty(); }

protected:
    /** The parameter in the core's current setup, or null (always null when inert). */
    Parameter* findParameter() const;
    /** True when the carer is not inert and the notification concerns its parameter. */
    bool concerns(const ParameterAddress& changed) const noexcept;

private:
    const ParameterAddress address;
};
} // namespace kp
