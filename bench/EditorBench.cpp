// The product editor at start-up: building the core and its editor and painting the whole
// panel once into an image. The first build in the process opens and checks the sprite
// archives and decodes what the first paint shows (goal under 300 ms); later builds reuse the
// archives.

#include "framework/core/processor/PluginFactory.h"
#include "framework/ui/editor/PluginSimpleEditorContent.h"
#include "generated/InstallationBuild.h"
#include "product/editor/Editor.h"
#include "product/engine/Core.h"
#include "product/engine/Resources.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
/** A message thread and the product's resources over the build's installation files, with a
    user folder of its own. */
struct EditorBenchEnvironment
{
    EditorBenchEnvironment()
    {
        kp::StuffRepository::setDisplayScale(1.0);

        kp::PluginResources::Settings settings;
        settings.systemFolder =
            juce::File(generated::installationBuild::boxMain).getParentDirectory();
        settings.baseFolder = userFolder.getFile();
        settings.baseFolder.createDirectory();
        resources = std::make_unique<Resources>(settings);
        initialised = resources->initialise();

        // No web service and no database alerts while measuring.
        Editor::getNewVersionQueryFlag() = true;
        auto& alerts = kp::PluginSimpleEditorContent::AlertFlags::process();
        alerts.factoryDatabase = 1;
        alerts.userDatabase = 1;
    }

    ~EditorBenchEnvironment() { userFolder.getFile().deleteRecursively(); }

    juce::ScopedJuceInitialiser_GUI juce;
    juce::TemporaryFile userFolder;
    std::unique_ptr<Resources> resources;
    bool initialised = false;
};

EditorBenchEnvironment& getEnvironment()
{
    static EditorBenchEnvironment environment;
    return environment;
}

void BuildCoreAndEditorAndPaintThePanel(benchmark::State& state)
{
    if (!getEnvironment().initialised)
    {
        state.SkipWithError("the installation's resources do not initialise");
        return;
    }

    for (auto _ : state)
    {
        std::unique_ptr<Core> core(dynamic_cast<Core*>(createPluginFilter()));

        if (core == nullptr || !Editor::checkAssets())
        {
            state.SkipWithError("no core, or the sprite archives are not installed intact");
            return;
        }

        auto editor = std::make_unique<Editor>(core.get());
        juce::Image image(juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        juce::Graphics g(image);
        editor->paintEntireComponent(g, true);
        benchmark::DoNotOptimize(image.getPixelAt(editor->getWidth() / 2, 100));
    }
}
} // namespace

// The first build in the process, then later ones.
BENCHMARK(BuildCoreAndEditorAndPaintThePanel)
    ->Name("FirstEditorOfTheProcess")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BuildCoreAndEditorAndPaintThePanel)
    ->Name("LaterEditors")
    ->Unit(benchmark::kMillisecond);
