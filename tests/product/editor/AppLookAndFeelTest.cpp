/*
 * Loads a store from the interface archive, builds the look and feel over it, and checks which
 * typeface each of three fonts gets: the store's regular or bold face for a default font, its own
 * face otherwise.
 */
#include "framework/ui/resources/StuffRepository.h"
#include "generated/InstallationBuild.h"
#include "generated/InterfaceArchiveDigest.h"
#include "product/editor/AppLookAndFeel.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
TEST(AppLookAndFeel, DrawsDefaultTextInTheStoresMyriadFaces)
{
    // Declared first, so it outlives the store and the look and feel.
    zeltest::ScopedMessageLoop messageLoop;
    kp::StuffRepository store;
    ASSERT_TRUE(store.loadArchive(juce::File(generated::installationBuild::boxMain),
                                  generated::interfaceArchiveMd5));
    AppLookAndFeel lookAndFeel(store);

    EXPECT_EQ(lookAndFeel.getTypefaceForFont(juce::Font(14.0f)),
              store.getTypeface("Myriad Pro Regular"));
    EXPECT_EQ(lookAndFeel.getTypefaceForFont(juce::Font(14.0f, juce::Font::bold)),
              store.getTypeface("Myriad Pro Bold"));

    const juce::Font named(juce::Font::getDefaultMonospacedFontName(), 14.0f, 0);
    EXPECT_NE(lookAndFeel.getTypefaceForFont(named), store.getTypeface("Myriad Pro Regular"))
        << "a font asking for another face keeps it";
}
} // namespace
