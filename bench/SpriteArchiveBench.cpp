// The product editor's installed sprite archives: opening all of them and drawing the first
// picture of each (the editor's start-up; goal under 100 ms), and the memory the process holds
// once every frame of every archive has been drawn (goal under 200 MB resident).

#include "framework/ui/sprites/Box.h"
#include "generated/AssetManifest.h"
#include "generated/InstallationBuild.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
juce::File archiveFile(const kp::box::FileDescriptor& descriptor)
{
    return juce::File(generated::installationBuild::assetsBox)
        .getChildFile(descriptor.relativePath);
}

// The first frame, or for archives of named pictures the first state a widget shows.
const kp::SpriteImage& firstPicture(kp::box::Box& box)
{
    if (box.getNumFrames() > 0)
        return box.getFrame(0);

    for (const auto* name : {"up", "mono", "tape_mid"})
        if (const auto& picture = box.getImage(name); !picture.image.isNull())
            return picture;

    return kp::box::Box::getEmptyImage();
}

void draw(juce::Graphics& g, const kp::SpriteImage& picture)
{
    picture.drawAt(g, 0, 0);
}

double residentMegabytes()
{
    juce::StringArray fields;
    fields.addTokens(juce::File("/proc/self/statm").loadFileAsString(), " ", "");
    return fields[1].getLargeIntValue() * (double)getpagesize() / (1024.0 * 1024.0);
}

void OpenAllArchivesAndDrawTheFirstPictures(benchmark::State& state)
{
    juce::Image canvas(juce::Image::ARGB, 1000, 200, true);
    juce::Graphics g(canvas);

    for (auto _ : state)
    {
        std::vector<std::unique_ptr<kp::box::Box>> boxes;

        for (const auto& descriptor : generated::assetManifest::descriptors)
        {
            boxes.push_back(std::make_unique<kp::box::Box>(archiveFile(descriptor)));
            draw(g, firstPicture(*boxes.back()));
        }

        benchmark::DoNotOptimize(canvas.getPixelAt(0, 0));
    }
}
BENCHMARK(OpenAllArchivesAndDrawTheFirstPictures)->Unit(benchmark::kMillisecond);

void ResidentAfterDrawingEveryFrame(benchmark::State& state)
{
    juce::Image canvas(juce::Image::ARGB, 1000, 200, true);
    juce::Graphics g(canvas);
    std::vector<std::unique_ptr<kp::box::Box>> boxes;

    for (auto _ : state)
    {
        for (const auto& descriptor : generated::assetManifest::descriptors)
        {
            auto& box =
                *boxes.emplace_back(std::make_unique<kp::box::Box>(archiveFile(descriptor)));

            for (int frame = 0; frame < box.getNumFrames(); ++frame)
                draw(g, box.getFrame(frame));

            for (const auto* name :
                 {"up", "down", "up_over", "down_over", "up_pressed", "down_pressed", "up_disabled",
                  "down_disabled", "mono", "stereo", "master", "top_closed", "top_open",
                  "tape_start", "tape_mid", "tape_end"})
                draw(g, box.getImage(name));
        }
    }

    state.counters["residentMB"] = residentMegabytes();
}
BENCHMARK(ResidentAfterDrawingEveryFrame)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace
