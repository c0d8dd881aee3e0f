#pragma once

class ZelsCore;

/** Follows the family core's A/B switches and note edits; implemented by the product editor.
    Every operation has an empty default. Called on the message thread, from the last listener
    added to the first. */
class ZelsCoreListener
{
public:
    virtual ~ZelsCoreListener() = default;

    virtual void abSlotChanged(ZelsCore*) {}
    virtual void scribbleAdded(ZelsCore*, int /*id*/) {}
    virtual void scribbleRemoved(ZelsCore*, int /*id*/) {}
    virtual void scribbleTextChanged(ZelsCore*, int /*id*/) {}
    virtual void scribbleHeightChanged(ZelsCore*, int /*id*/) {}
    virtual void scribblePositionChanged(ZelsCore*, int /*id*/) {}
};
