#pragma once

#include "framework/ui/widgets/PaintableComponent.h"

#include <map>
#include <memory>

namespace kp
{
/** The base of composite panels: a component that keeps a registry of the child components
    it added, in a tree keyed by component names. A registered component can be placed under
    another registered one, found again by its "/"-separated path (which it carries in its
    property "kp_componentPath"), removed with or without its registered descendants, and
    deleted. The registry never owns a component, except that it deletes them when asked.
    Message thread only.
*/
class ComponentContainer : public PaintableComponent
{
public:
    static const juce::Identifier pathProperty;
    static constexpr const char* pathSeparator = "/";

    /** With removeChildrenOnDestruction, the destructor unregisters and detaches every
        registered component, and with deleteChildrenOnDestruction also deletes them. */
    ComponentContainer(const juce::String& name, bool removeChildrenOnDestruction,
                       bool deleteChildrenOnDestruction);
    ~ComponentContainer() override;

    /** Makes the component a child of this container (parentPath empty) or of the registered
        component at parentPath, and registers it under its current name.

        Returns false, and changes nothing, when the component is null or parentPath names no
        registered component. Returns false too when a sibling is registered under the same
        name: the component is still added as a child, but is not registered and gets no path,
        so it stays the caller's to delete. */
    bool addComponent(juce::Component*, bool makeVisible, const juce::String& parentPath = {});

    /** The registered component at the path; null when there is none. */
    juce::Component* findComponent(const juce::String& path) const;

    /** Unregisters the component and detaches it from its parent. With deleteDescendants its
        registered descendants are detached and deleted first; their other descendants keep
        their old path property, which no longer finds anything. Returns the component, or
        null when it was deleted or is not registered here. */
    juce::Component* removeComponent(juce::Component&, bool deleteComponent,
                                     bool deleteDescendants);

    /** Unregisters and detaches every registered component, deleting them when asked. */
    void removeAllComponents(bool deleteComponents);

private:
    struct Node
    {
        Node* parent = nullptr;
        std::map<juce::String, std::unique_ptr<Node>> children;
        juce::String name;
        juce::Component* component = nullptr;
    };

    static juce::StringArray splitPath(const juce::String& path);
    static Node* search(const Node&, const juce::StringArray& tokens, int depth, int last);
    static Node* findByPath(const Node&, const juce::String& path);
    static bool insertChild(Node&, juce::Component&, const juce::String& name);
    static juce::String updatePath(Node&, bool forced);
    static void eraseChild(Node&, const juce::String& key);
    static void eraseByPath(Node&, const juce::String& path);
    static void removeAll(Node&, bool deleteComponents);

    const bool removeChildrenOnDestruction;
    const bool deleteChildrenOnDestruction;
    Node root;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ComponentContainer)
};
} // namespace kp
