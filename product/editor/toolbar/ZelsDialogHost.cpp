/*
 * Takes on the alert look, joins the covered component as an invisible child and copies its size,
 * once here and then on every resize.
 */
#include "product/editor/toolbar/ZelsDialogHost.h"

#include "product/editor/lookandfeel/ZelsAlertWindowLookAndFeel.h"

ZelsDialogHost::ZelsDialogHost(juce::Component& coveredComponent)
    : juce::Component("dialogHost"), covered(&coveredComponent)
{
    setLookAndFeel(ZelsAlertWindowLookAndFeel::getInstance());
    setInterceptsMouseClicks(false, false);
    coveredComponent.addChildComponent(this);
    coveredComponent.addComponentListener(this);
    setBounds(coveredComponent.getLocalBounds());
}

ZelsDialogHost::~ZelsDialogHost()
{
    // The covered component may be deleted first; the SafePointer is null then and there is
    // nothing to unregister from.
    if (covered != nullptr)
        covered->removeComponentListener(this);
    setLookAndFeel(nullptr);
}

void ZelsDialogHost::componentMovedOrResized(juce::Component& component, bool, bool wasResized)
{
    if (wasResized)
        setBounds(component.getLocalBounds());
}
