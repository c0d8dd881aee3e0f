/*
 * Keeps a tree of nodes beside the JUCE component hierarchy and turns "/"-separated paths into
 * components. Adding a component first makes it a JUCE child, then creates its node and writes the
 * path into its properties; removal reads that path back to find the node. The nodes belong to
 * their parent nodes, while the components are only pointed to and are deleted on request.
 * Whenever a component is deleted, its node goes first, because erasing a node still touches the
 * component.
 */
#include "framework/ui/container/ComponentContainer.h"

namespace kp
{
const juce::Identifier ComponentContainer::pathProperty{"kp_componentPath"};

ComponentContainer::ComponentContainer(const juce::String& name, bool removeOnDestruction,
                                       bool deleteOnDestruction)
    : PaintableComponent(name), removeChildrenOnDestruction(removeOnDestruction),
      deleteChildrenOnDestruction(deleteOnDestruction)
{
    // The root node stands for the container itself. It has no name and no parent, so it never
    // appears in a path.
    root.component = this;
}

ComponentContainer::~ComponentContainer()
{
    if (removeChildrenOnDestruction)
        removeAll(root, deleteChildrenOnDestruction);
}

juce::StringArray ComponentContainer::splitPath(const juce::String& path)
{
    juce::StringArray tokens;

    if (path.isNotEmpty())
        tokens.addTokens(path, pathSeparator, {});

    return tokens;
}

// Walks down one name per level and returns the node reached by tokens[last]. For "a/b/c", last =
// 2 finds c and last = 1 finds its parent b. An empty path gives last = -1 and so null.
ComponentContainer::Node*
ComponentContainer::search(const Node& node, const juce::StringArray& tokens, int depth, int last)
{
    if (depth > last || depth >= tokens.size())
        return nullptr;

    const auto found = node.children.find(tokens[depth]);

    if (found == node.children.end())
        return nullptr;

    return depth == last ? found->second.get() : search(*found->second, tokens, depth + 1, last);
}

ComponentContainer::Node* ComponentContainer::findByPath(const Node& node, const juce::String& path)
{
    const auto tokens = splitPath(path);
    return search(node, tokens, 0, tokens.size() - 1);
}

bool ComponentContainer::insertChild(Node& node, juce::Component& component,
                                     const juce::String& name)
{
    if (node.children.count(name) != 0)
        return false;

    auto child = std::make_unique<Node>();
    child->parent = &node;
    child->name = name;
    child->component = &component;
    auto& inserted = *(node.children[name] = std::move(child));
    // Forced, because the component may still carry a path from an earlier registration.
    updatePath(inserted, true);
    return true;
}

juce::String ComponentContainer::updatePath(Node& node, bool forced)
{
    auto& properties = node.component->getProperties();
    const auto path = properties[pathProperty].toString();

    if (!forced && path.isNotEmpty())
        return path;

    juce::StringArray names;

    // Climbs to the root, putting each name in front: from c under b, the names become "b/c".
    for (auto* n = &node; n->parent != nullptr; n = n->parent)
        names.insert(0, n->name);

    const auto newPath = names.joinIntoString(pathSeparator);
    properties.set(pathProperty, newPath);
    return newPath;
}

void ComponentContainer::eraseChild(Node& node, const juce::String& key)
{
    const auto found = node.children.find(key);
    jassert(found != node.children.end());

    if (found == node.children.end())
        return;

    // The property must go while the node still exists. Erasing the node also destroys the nodes
    // below it, but leaves the path properties of their components alone.
    found->second->component->getProperties().remove(pathProperty);
    node.children.erase(found);
}

void ComponentContainer::eraseByPath(Node& node, const juce::String& path)
{
    const auto tokens = splitPath(path);

    if (tokens.isEmpty())
        return;

    // A single name lies directly under the given node; otherwise the search stops one level
    // early, at the parent.
    auto* parent = tokens.size() == 1 ? &node : search(node, tokens, 0, tokens.size() - 2);

    if (parent != nullptr)
        eraseChild(*parent, tokens[tokens.size() - 1]);
}

void ComponentContainer::removeAll(Node& node, bool deleteComponents)
{
    if (node.children.empty())
        return;

    // The keys are copied because the loop below erases from the map.
    juce::StringArray keys;

    for (const auto& [key, child] : node.children)
        keys.add(key);

    // Positioners are dropped from all siblings before the first one is detached or deleted.
    for (int i = keys.size(); --i >= 0;)
        node.children[keys[i]]->component->setPositioner(nullptr);

    for (int i = keys.size(); --i >= 0;)
    {
        auto& child = *node.children[keys[i]];
        // Kept in a local because eraseChild() destroys the node, after which child must not be
        // used.
        auto* component = child.component;

        // Descendants go first, while their parent component still exists.
        removeAll(child, deleteComponents);

        if (auto* parentComponent = component->getParentComponent())
            parentComponent->removeChildComponent(component);

        eraseChild(node, keys[i]);

        if (deleteComponents)
            delete component;
    }
}

bool ComponentContainer::addComponent(juce::Component* component, bool makeVisible,
                                      const juce::String& parentPath)
{
    if (component == nullptr)
        return false;

    // An empty path means the container here, although findByPath() finds nothing for it.
    auto* target = parentPath.isEmpty() ? &root : findByPath(root, parentPath);

    if (target == nullptr)
        return false;

    if (makeVisible)
        target->component->addAndMakeVisible(component, -1);
    else
        target->component->addChildComponent(component, -1);

    // The name at this moment becomes the key; renaming the component later changes neither key
    // nor path.
    return insertChild(*target, *component, component->getName());
}

juce::Component* ComponentContainer::findComponent(const juce::String& path) const
{
    auto* node = findByPath(root, path);
    return node != nullptr ? node->component : nullptr;
}

juce::Component* ComponentContainer::removeComponent(juce::Component& component,
                                                     bool deleteComponent, bool deleteDescendants)
{
    // A copy of the path is needed, as erasing the node removes the property. A component never
    // registered has an empty path, which finds no node.
    const auto path = component.getProperties()[pathProperty].toString();
    auto* node = findByPath(root, path);

    // A stale path left on a former descendant may now name another component.
    if (node == nullptr || node->component != &component)
        return nullptr;

    if (deleteDescendants)
        removeAll(*node, true);

    if (auto* parentComponent = component.getParentComponent())
        parentComponent->removeChildComponent(&component);

    // Without deleteDescendants, registered descendants stay children of the component but lose
    // their nodes here.
    eraseByPath(root, path);

    if (deleteComponent)
    {
        delete &component;
        return nullptr;
    }

    return &component;
}

void ComponentContainer::removeAllComponents(bool deleteComponents)
{
    removeAll(root, deleteComponents);
}
} // namespace kp
