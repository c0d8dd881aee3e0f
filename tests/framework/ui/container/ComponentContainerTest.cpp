/*
 * Checks a container that registers components under slash-separated paths, such as "list/plus"
 * for a child of "list", and stores the path as a property on the component. Tracked components
 * write their names to a log when deleted, so the tests can tell detaching from deleting and see
 * the order. Ownership is the main subject: a component refused by addComponent stays with the
 * caller, while a registered one is deleted or handed back depending on the flags given to the
 * removing call or to the constructor.
 */
#include "framework/ui/container/ComponentContainer.h"

#include <gtest/gtest.h>

namespace
{
using kp::ComponentContainer;

/** A component that says when it is deleted. */
struct Tracked : juce::Component
{
    Tracked(const juce::String& name, juce::StringArray& deletedLog)
        : juce::Component(name), deleted(deletedLog)
    {
    }
    // The name is still readable here because the juce::Component base is destroyed after this
    // body. The log is held by reference and must outlive the component.
    ~Tracked() override { deleted.add(getName()); }

    juce::StringArray& deleted;
};

juce::String pathOf(const juce::Component& c)
{
    // A component without the property gives an empty string, which the tests use as "has no
    // path".
    return c.getProperties()[ComponentContainer::pathProperty].toString();
}

class ComponentContainerTest : public ::testing::Test
{
protected:
    // The caller gets a raw pointer and has to delete the component unless a container takes that
    // over.
    juce::Component* make(const juce::String& name) { return new Tracked(name, deleted); }

    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray deleted;
};

TEST_F(ComponentContainerTest, ComponentsAreFoundByTheirPaths)
{
    ComponentContainer container("browser", true, true);
    auto* list = make("list");
    auto* plus = make("plus");
    auto* hidden = make("hidden");
    ASSERT_TRUE(container.addComponent(list, true));
    ASSERT_TRUE(container.addComponent(plus, true, "list"));
    // The parent is named by its full path, and the second argument sets the visibility.
    ASSERT_TRUE(container.addComponent(hidden, false, "list/plus"));

    EXPECT_EQ(pathOf(*list), "list");
    EXPECT_EQ(pathOf(*plus), "list/plus");
    EXPECT_EQ(pathOf(*hidden), "list/plus/hidden");
    EXPECT_EQ(list->getParentComponent(), &container);
    EXPECT_EQ(plus->getParentComponent(), list);
    EXPECT_TRUE(plus->isVisible());
    EXPECT_FALSE(hidden->isVisible());

    const std::pair<const char*, juce::Component*> lookups[] = {
        {"list", list},     {"list/plus", plus},     {"list/plus/hidden", hidden},
        {"plus", nullptr},  {"", nullptr},           {"list/", nullptr},
        {"/list", nullptr}, {"list//plus", nullptr}, {"list/plus/hidden/x", nullptr},
    };
    // A lookup needs the exact full path. A bare child name, an empty path, a leading, trailing or
    // doubled slash and a path running past the last component all find nothing.
    for (const auto& [path, expected] : lookups)
        EXPECT_EQ(container.findComponent(path), expected) << path;

    // The path is fixed when the component is added, so renaming it later does not move it.
    list->setName("renamed");
    EXPECT_EQ(container.findComponent("list"), list);
}

TEST_F(ComponentContainerTest, UnknownParentsAndTakenNamesAreRefused)
{
    ComponentContainer container("browser", true, true);
    auto* list = make("list");
    ASSERT_TRUE(container.addComponent(list, true));

    std::unique_ptr<juce::Component> orphan(make("orphan"));
    // An unknown parent is refused before anything is attached, so the orphan has no parent
    // afterwards, and the unique_ptr may delete it.
    EXPECT_FALSE(container.addComponent(orphan.get(), true, "nowhere"));
    EXPECT_FALSE(container.addComponent(orphan.get(), true, "list/nowhere"));
    EXPECT_EQ(orphan->getParentComponent(), nullptr);
    EXPECT_FALSE(container.addComponent(nullptr, true));

    // A second "list" still becomes a child, but stays the caller's: unregistered, no path.
    std::unique_ptr<juce::Component> twin(make("list"));
    EXPECT_FALSE(container.addComponent(twin.get(), true));
    EXPECT_EQ(twin->getParentComponent(), &container);
    EXPECT_EQ(container.findComponent("list"), list);
    EXPECT_FALSE(twin->getProperties().contains(ComponentContainer::pathProperty));
    // The container does not know the twin, so removeComponent leaves it alone although it is a
    // child.
    EXPECT_EQ(container.removeComponent(*twin, false, false), nullptr);

    // JUCE's own call undoes the link that the refused addComponent left behind, so the twin is no
    // child any more when its unique_ptr deletes it.
    container.removeChildComponent(twin.get());
}

TEST_F(ComponentContainerTest, RemovingKeepsOrDeletesTheComponentAndItsDescendants)
{
    ComponentContainer container("browser", false, false);
    auto* list = make("list");
    auto* plus = make("plus");
    container.addComponent(list, true);
    container.addComponent(plus, true, "list");

    // Removing "list" also drops "list/plus" from the registry, but plus remains a child of list
    // and keeps its path property. Neither is deleted, so both belong to the test from here on.
    EXPECT_EQ(container.removeComponent(*list, false, false), list);
    EXPECT_EQ(list->getParentComponent(), nullptr);
    EXPECT_FALSE(list->getProperties().contains(ComponentContainer::pathProperty));
    EXPECT_EQ(container.findComponent("list/plus"), nullptr);
    EXPECT_EQ(pathOf(*plus), "list/plus"); // stale, finds nothing
    EXPECT_EQ(plus->getParentComponent(), list);
    EXPECT_TRUE(deleted.isEmpty());

    // A stale path that now names another component removes nothing.
    auto* newList = make("list");
    auto* newPlus = make("plus");
    container.addComponent(newList, true);
    container.addComponent(newPlus, true, "list");
    // The old plus still carries "list/plus", which now leads to newPlus. The container must
    // compare the component itself and not trust the path, or it would delete the wrong one.
    EXPECT_EQ(container.removeComponent(*plus, true, true), nullptr);
    EXPECT_EQ(container.findComponent("list/plus"), newPlus);
    EXPECT_TRUE(deleted.isEmpty());
    // JUCE parents do not delete their children, so both need their own delete. The log is cleared
    // to keep these two out of the next comparison.
    delete plus;
    delete list;
    deleted.clear();

    // Null here means that the component was deleted, whereas the null above meant that nothing
    // was removed; the return value alone does not tell the two apart. The log shows the child
    // going before its parent.
    EXPECT_EQ(container.removeComponent(*newList, true, true), nullptr);
    EXPECT_EQ(deleted.joinIntoString(","), "plus,list");
    EXPECT_EQ(container.findComponent("list"), nullptr);
    EXPECT_EQ(container.getNumChildComponents(), 0);
}

TEST_F(ComponentContainerTest, ReplacingAComponentUnderItsPath)
{
    ComponentContainer container("browser", true, true);
    container.addComponent(make("list"), true);
    container.addComponent(make("plus"), true, "list");

    // Once removed and deleted, the path is free again, so a new component of the same name can be
    // registered under it.
    container.removeComponent(*container.findComponent("list/plus"), true, false);
    auto* replacement = make("plus");
    EXPECT_TRUE(container.addComponent(replacement, true, "list"));
    EXPECT_EQ(container.findComponent("list/plus"), replacement);
    EXPECT_EQ(deleted.joinIntoString(","), "plus");
}

TEST_F(ComponentContainerTest, RemoveAllDetachesAndOptionallyDeletes)
{
    ComponentContainer container("browser", false, false);
    auto* a = make("a");
    auto* b = make("b");
    auto* c = make("c");
    container.addComponent(a, true);
    container.addComponent(b, true);
    container.addComponent(c, true, "b");

    // Unlike removeComponent, this clears the path of nested components too and takes c out of b,
    // so all three can be added again below in another arrangement.
    container.removeAllComponents(false);
    for (auto* component : {a, b, c})
        EXPECT_FALSE(component->getProperties().contains(ComponentContainer::pathProperty));
    EXPECT_EQ(container.getNumChildComponents(), 0);
    EXPECT_EQ(c->getParentComponent(), nullptr);
    EXPECT_EQ(container.findComponent("a"), nullptr);
    EXPECT_TRUE(deleted.isEmpty());

    container.addComponent(a, true);
    container.addComponent(b, true, "a");
    container.addComponent(c, true, "a/b");
    container.removeAllComponents(true);
    // The deepest component goes first: c, then b, then a.
    EXPECT_EQ(deleted.joinIntoString(","), "c,b,a");
}

TEST_F(ComponentContainerTest, DestructionFollowsTheConstructorFlags)
{
    struct Case
    {
        bool removeChildren, deleteChildren;
        bool deletes;
    };
    // Components are deleted when both flags are set. Asking for deletion without removal, as in
    // the last case, deletes nothing.
    for (const auto& c : {Case{true, true, true}, Case{false, false, false},
                          Case{true, false, false}, Case{false, true, false}})
    {
        deleted.clear();
        auto* list = make("list");
        auto* plus = make("plus");
        {
            ComponentContainer container("browser", c.removeChildren, c.deleteChildren);
            container.addComponent(list, true);
            container.addComponent(plus, true, "list");
        }
        EXPECT_EQ(deleted.size(), c.deletes ? 2 : 0);
        if (!c.deletes)
        {
            // The parent is gone in all of these cases, because a JUCE component detaches its
            // children when it is destroyed. The path property is cleared by the container's own
            // removal alone, so it stays "list" when that flag is off.
            EXPECT_EQ(list->getParentComponent(), nullptr);
            EXPECT_EQ(pathOf(*list), c.removeChildren ? "" : "list");
            delete plus;
            delete list;
        }
    }
}

TEST_F(ComponentContainerTest, PaintingIsDelegated)
{
    // The container keeps a plain pointer to its delegate, so the painter is declared first and
    // outlives it.
    struct Painter : kp::PaintableWithDelegate::Delegate
    {
        void paintComponent(const juce::Component* c, juce::Graphics& g) override
        {
            painted = c;
            g.fillAll(juce::Colours::green);
        }
        const juce::Component* painted = nullptr;
    } painter;

    ComponentContainer container("panel", true, true);
    container.setBounds(0, 0, 4, 4);
    container.paintDelegate = &painter;
    juce::Image image(juce::Image::ARGB, 4, 4, true);
    {
        // The inner scope ends the Graphics object before the image's pixels are read.
        juce::Graphics g(image);
        container.paintEntireComponent(g, true);
    }
    EXPECT_EQ(painter.painted, &container);
    EXPECT_EQ(image.getPixelAt(1, 1), juce::Colours::green);
}
} // namespace
