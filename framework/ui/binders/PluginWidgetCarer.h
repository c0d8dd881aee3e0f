#pragma once

#include "framework/core/processor/PluginCore.h"

namespace kp
{
/** Binds one widget of an editor to a core: it follows the core as a listener and brings its
    widget in line with it (refreshWidget), and turns the user's actions on the widget into the
    core's operations.

    The owner creates it after its widget, calls refresh() once, and destroys it before the
    widget and the core. The carer does not own its widget. Message thread only. */
class PluginWidgetCarer : public PluginCore::Listener
{
public:
    /** Joins the core's listeners (once). */
    explicit PluginWidgetCarer(PluginCore& core);
    /** Leaves the core's listeners. */
    ~PluginWidgetCarer() override;

    /** Brings the widget in line with the core. */
    void refresh() override { refreshWidget(); }
    void refreshWidget() override = 0;

    PluginCore& getCore() const noexcept { return core; }

    /** The undo point of a widget edit of the parameter at that address, named after the
        parameter's display name. Nothing happens when the core makes undo points at the end
        of each gesture itself, while a state loads, or when the setup has no such
        parameter. */
    static void makeUndoPoint(PluginCore& core, const ParameterAddress& address);

private:
    PluginCore& core;

    JUCE_DECLARE_NON_COPYABLE(PluginWidgetCarer)
};
} // namespace kp
